// Opening ports by part of their device name, sharing them while held,
// closing them when released, and opening vanished devices again.
#include "MidiCommTestSupport.h"

#include <algorithm>
#include <iterator>

namespace midicomm_test {
namespace {

// Only the name is set; the rest of the config keeps its defaults.
SimMixerConfig Named(const char16_t* name) {
  SimMixerConfig config;
  config.name = name;
  return config;
}

// Device order: 0 "Other Synth", 1 "Valtro DJ T4500 Crest", 2 "Valtro DJ T4500 Crest 2".
std::vector<SimMixerConfig> ThreeDevices() {
  // The order is part of the tests: "T4500 Crest" fits devices 1 and 2, and the lower index has to
  // win. Device 1 takes its name from the default config.
  return {Named(u"Other Synth"), SimMixerConfig{}, Named(u"Valtro DJ T4500 Crest 2")};
}

// Static traits that let one typed test body run for both port directions. RenderKind below must
// offer the same members, since the tests reach them only through TypeParam.
struct CaptureKind {
  using Port = QL::LMidiCapturePort;
  static constexpr const char* kOpenCall = "InOpen";
  static QLRESULT Open(QL::LMidiComm& comm, const QL::WString& name, QL::RCPtr<Port>& out) {
    return comm.OpenCapturePort(name, out);
  }
  static uint32_t Listed(const QL::LMidiComm& comm) { return comm.GetCapturePortCount(); }
  // Opens device `id` directly on the backend and closes it again: kOk when
  // nobody else had it open.
  static Result TryDevice(SimMidiApi& sim, uint32_t id) {
    InHandle handle = nullptr;
    // Calls the simulator itself, not the proxy, so a probe never shows up in the call counts the
    // tests compare.
    Result result = sim.InOpen(&handle, id, nullptr, 0, 0);
    if (result == kOk) {
      // Closed at once, because a probe that kept the handle would block the opens that follow in
      // the same test.
      EXPECT_EQ(kOk, sim.InClose(handle));
    }
    return result;
  }
};

struct RenderKind {
  using Port = QL::LMidiRenderPort;
  static constexpr const char* kOpenCall = "OutOpen";
  static QLRESULT Open(QL::LMidiComm& comm, const QL::WString& name, QL::RCPtr<Port>& out) {
    return comm.OpenRenderPort(name, out);
  }
  static uint32_t Listed(const QL::LMidiComm& comm) { return comm.GetRenderPortCount(); }
  static Result TryDevice(SimMidiApi& sim, uint32_t id) {
    OutHandle handle = nullptr;
    Result result = sim.OutOpen(&handle, id, nullptr, 0);
    if (result == kOk) {
      EXPECT_EQ(kOk, sim.OutClose(handle));
    }
    return result;
  }
};

template <class Kind>
class PortOpening : public MidiCommTest {
 protected:
  using Port = typename Kind::Port;
  // Replaces the base SetUp without calling it; Install with these three devices does the
  // preparation instead.
  void SetUp() override { Install(ThreeDevices()); }
  QLRESULT Open(const QL::WString& name, QL::RCPtr<Port>& out) { return Kind::Open(*comm, name, out); }
};

using PortKinds = ::testing::Types<CaptureKind, RenderKind>;
// Instantiates each TYPED_TEST below once for capture and once for render. The fixture's base
// depends on the template parameter, so inherited members need "this->" in the test bodies.
TYPED_TEST_SUITE(PortOpening, PortKinds);

TYPED_TEST(PortOpening, OpensTheFirstDeviceWhoseNameContainsTheRequest) {
  struct Case {
    const char16_t* request;
    const char16_t* device;  // null: no port
  };
  const Case cases[] = {
      {u"t4500 crest", u"Valtro DJ T4500 Crest"},  // case-insensitive; the first of two matches
      {u"CREST 2", u"Valtro DJ T4500 Crest 2"},
      {u"synth", u"Other Synth"},
      {u"Crest 3", nullptr},
      {u"Valtro DJ T4500 Crest 2 USB", nullptr},  // the device name must contain the request, not the reverse
      {u"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QL::NString(QL::WString(c.request)).c_str());
    // Declared inside the loop so that each port is released before the next request. Otherwise a
    // port still open from an earlier case could answer a later one.
    QL::RCPtr<typename TestFixture::Port> port;
    if (c.device == nullptr) {
      EXPECT_EQ(E_FAIL, this->Open(c.request, port));
      EXPECT_FALSE(port);
      continue;
    }
    ASSERT_EQ(S_OK, this->Open(c.request, port));
    ASSERT_TRUE(port);
    EXPECT_TRUE(port->IsOpen());
    EXPECT_EQ(QL::WString(c.device), port->GetDeviceName());
    // The two names are kept apart: the request "t4500 crest" yields the device name "Valtro DJ
    // T4500 Crest", while the requested name keeps the caller's own spelling.
    EXPECT_EQ(QL::WString(c.request), port->GetRequestedName());
  }
  // The manager's list does not keep ports alive: once the loop's pointers are gone, nothing is
  // listed.
  EXPECT_EQ(0u, TypeParam::Listed(*this->comm));
}

TYPED_TEST(PortOpening, SharesThePortWhileHeldAndOpensTheDeviceAnewAfterRelease) {
  QL::RCPtr<typename TestFixture::Port> first;
  QL::RCPtr<typename TestFixture::Port> second;
  ASSERT_EQ(S_OK, this->Open(u"T4500 Crest", first));
  // Any name that the open port's device contains finds it.
  ASSERT_EQ(S_OK, this->Open(u"valtro", second));
  EXPECT_EQ(first.Get(), second.Get());
  EXPECT_EQ(1u, this->proxy->Count(TypeParam::kOpenCall));
  // The simulator refuses a second open of a held device, which shows that the shared port really
  // occupies device 1.
  EXPECT_EQ(kErrAllocated, TypeParam::TryDevice(*this->sim, 1));

  first = nullptr;
  EXPECT_EQ(1u, TypeParam::Listed(*this->comm));
  EXPECT_TRUE(second->IsOpen());
  second = nullptr;
  EXPECT_EQ(0u, TypeParam::Listed(*this->comm));
  EXPECT_EQ(kOk, TypeParam::TryDevice(*this->sim, 1));  // closed with the last holder

  ASSERT_EQ(S_OK, this->Open(u"T4500 Crest", first));
  // The released port was not kept for reuse, so this request needed a second open call.
  EXPECT_EQ(2u, this->proxy->Count(TypeParam::kOpenCall));
  EXPECT_EQ(1u, TypeParam::Listed(*this->comm));
}

TYPED_TEST(PortOpening, AFailingFirstMatchIsNotPassedOverForALaterOne) {
  InHandle busyIn = nullptr;
  OutHandle busyOut = nullptr;
  // Someone else holds device 1; device 2 would match as well.
  ASSERT_EQ(kOk, this->sim->InOpen(&busyIn, 1, nullptr, 0, 0));
  ASSERT_EQ(kOk, this->sim->OutOpen(&busyOut, 1, nullptr, 0));
  QL::RCPtr<typename TestFixture::Port> port;
  EXPECT_EQ(E_FAIL, this->Open(u"Crest", port));
  EXPECT_FALSE(port);
  // The single call is the failed attempt on device 1; a fallback to device 2 would have made it
  // two.
  EXPECT_EQ(1u, this->proxy->Count(TypeParam::kOpenCall));
  // Device 2 was free all along, so the failure came from stopping at the first match and not from
  // a lack of usable devices.
  EXPECT_EQ(kOk, TypeParam::TryDevice(*this->sim, 2));
  EXPECT_EQ(kOk, this->sim->InClose(busyIn));
  EXPECT_EQ(kOk, this->sim->OutClose(busyOut));
}

TYPED_TEST(PortOpening, AVanishedDeviceIsOpenedAgainOnceItReturns) {
  // Swaps the three devices for a single default one, so that Mixer() and the request mean the
  // same device.
  this->Install({SimMixerConfig{}});
  QL::RCPtr<typename TestFixture::Port> port;
  ASSERT_EQ(S_OK, this->Open(u"T4500 Crest", port));
  this->Mixer().Unplug();

  QL::RCPtr<typename TestFixture::Port> again;
  EXPECT_EQ(E_FAIL, this->Open(u"T4500 Crest", again));  // found, but its device cannot be opened anew
  EXPECT_FALSE(again);
  EXPECT_FALSE(port->IsOpen());
  // The port stays listed although it is closed, because "port" still holds it. That is how the
  // later request finds the same object.
  EXPECT_EQ(1u, TypeParam::Listed(*this->comm));

  this->Mixer().PlugIn();
  ASSERT_EQ(S_OK, this->Open(u"T4500 Crest", again));
  // The existing object is opened again instead of being replaced, so earlier holders get a
  // working port back without asking for it.
  EXPECT_EQ(port.Get(), again.Get());
  EXPECT_TRUE(port->IsOpen());
  // Three requests but two open calls: the first open and the one after PlugIn. The request made
  // while the device was unplugged failed before reaching the open call.
  EXPECT_EQ(2u, this->proxy->Count(TypeParam::kOpenCall));
  EXPECT_EQ(1u, TypeParam::Listed(*this->comm));
}

TYPED_TEST(PortOpening, NoDevicesAtAllGivesNoPort) {
  QL::RCPtr<typename TestFixture::Port> port;
  ASSERT_EQ(S_OK, this->Open(u"Synth", port));
  auto empty = std::make_shared<ProxyMidiApi>(std::make_shared<SimMidiApi>());
  QL::RCPtr<QL::LMidiComm> other = QL::LMidiComm::Create(empty);
  // Out is emptied first, so the port held in it is let go.
  EXPECT_EQ(E_FAIL, TypeParam::Open(*other, u"Synth", port));
  EXPECT_FALSE(port);
  EXPECT_EQ(0u, empty->Count(TypeParam::kOpenCall));
  EXPECT_EQ(0u, TypeParam::Listed(*this->comm));
}

// ---- capture ports ----

using CapturePortOpening = MidiCommTest;

TEST_F(CapturePortOpening, AnOpenedPortIsStartedWithThreeBuffersQueued) {
  QL::RCPtr<QL::LMidiCapturePort> port;
  ASSERT_EQ(S_OK, comm->OpenCapturePort(kMixerName, port));
  // The whole call log is compared, so an extra or reordered call fails too. Each buffer is
  // prepared before it is added, and all three are queued before input starts.
  std::vector<std::string> expected = {"InOpen", "InPrepareHeader", "InAddBuffer", "InPrepareHeader",
                                       "InAddBuffer", "InPrepareHeader", "InAddBuffer", "InStart"};
  EXPECT_EQ(expected, proxy->Calls());
}

TEST_F(CapturePortOpening, TheLastReleaseStopsResetsUnpreparesAndCloses) {
  QL::RCPtr<QL::LMidiCapturePort> port;
  ASSERT_EQ(S_OK, comm->OpenCapturePort(kMixerName, port));
  // Drops the calls made while opening, leaving just the teardown to compare.
  proxy->ClearCalls();
  port = nullptr;
  // InReset takes the queued buffers back from the device, so it has to precede the three
  // unprepare calls, one for each buffer queued at opening.
  std::vector<std::string> expected = {"InStop", "InReset", "InUnprepareHeader", "InUnprepareHeader",
                                       "InUnprepareHeader", "InClose"};
  EXPECT_EQ(expected, proxy->Calls());  // no buffer went back to the closing device, nothing failed
}

// One step of opening a capture port that is made to fail.
struct Refusal {
  const char* call;
  bool opened;  // the device was opened before the refusal, so it must be closed again
};

class CaptureRefusal : public MidiCommTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(CaptureRefusal, LeavesNoPortAndNoOpenDevice) {
  // Arms a single failure of the named call, which is why the open at the end of the test
  // succeeds.
  proxy->FailNext(GetParam().call, kErrGeneral);
  QL::RCPtr<QL::LMidiCapturePort> port;
  EXPECT_EQ(E_FAIL, comm->OpenCapturePort(kMixerName, port));
  EXPECT_FALSE(port);
  EXPECT_EQ(0u, comm->GetCapturePortCount());
  // A refused InOpen leaves no handle to close, so no InClose is expected; a refused InStart comes
  // after the device was opened and needs exactly one.
  EXPECT_EQ(GetParam().opened ? 1u : 0u, proxy->Count("InClose"));
  EXPECT_EQ(kOk, CaptureKind::TryDevice(*sim, 0));
  // The refusal was a passing one: the next open works.
  ASSERT_EQ(S_OK, comm->OpenCapturePort(kMixerName, port));
}

INSTANTIATE_TEST_SUITE_P(Calls, CaptureRefusal,
                         ::testing::Values(Refusal{"InOpen", false}, Refusal{"InPrepareHeader", true},
                                           Refusal{"InAddBuffer", true}, Refusal{"InStart", true}),
                         [](const auto& info) { return std::string(info.param.call); });

TEST_F(MidiCommTest, RefusedRenderOpenLeavesNoPort) {
  proxy->FailNext("OutOpen", kErrGeneral);
  QL::RCPtr<QL::LMidiRenderPort> port;
  EXPECT_EQ(E_FAIL, comm->OpenRenderPort(kMixerName, port));
  EXPECT_FALSE(port);
  EXPECT_EQ(0u, comm->GetRenderPortCount());
  ASSERT_EQ(S_OK, comm->OpenRenderPort(kMixerName, port));
}

TEST_F(MidiCommTest, RenderPortCloseLeavesNothingQueued) {
  QL::RCPtr<QL::LMidiRenderPort> port;
  ASSERT_EQ(S_OK, comm->OpenRenderPort(kMixerName, port));
  ASSERT_EQ(6, comm->Send(port, Bytes(kRequest)));
  proxy->ClearCalls();
  port = nullptr;
  // No OutUnprepareHeader appears here, because the long send above had already unprepared its
  // buffer before it returned.
  std::vector<std::string> expected = {"OutReset", "OutClose"};
  EXPECT_EQ(expected, proxy->Calls());
}

}  // namespace
}  // namespace midicomm_test
