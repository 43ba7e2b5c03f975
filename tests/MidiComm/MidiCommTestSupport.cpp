/*
 * Puts a recording layer on both sides of the manager under test. Calls going down are logged, may
 * be failed on request, and otherwise reach the simulated backend; callbacks coming up pass
 * through a per-device Route that notes the thread before handing on to the manager's own
 * callback. What the manager then distributes is copied by the client under its own mutex, where
 * the test waits for it. A test should let the mixers settle and flush the manager before it
 * counts messages, and release its ports before the fixture is torn down.
 */
#include "MidiCommTestSupport.h"

#include <algorithm>
#include <cstring>

namespace midicomm_test {

// ---- ProxyMidiApi ------------------------------------------------------------

ProxyMidiApi::ProxyMidiApi(std::shared_ptr<SimMidiApi> inner, std::function<void()> onDestroyed)
    : notifier_{std::move(onDestroyed)}, inner_(std::move(inner)) {}

ProxyMidiApi::~ProxyMidiApi() = default;

// An empty result means go on to the backend. A planned failure is used up by the call that meets
// it and leaves two entries, for instance "InOpen" and then "InOpen failed"; the call after it
// goes through again.
std::optional<Result> ProxyMidiApi::Enter(const char* call) {
  std::lock_guard lock(mutex_);
  calls_.emplace_back(call);
  auto it = failures_.find(call);
  if (it == failures_.end()) return std::nullopt;
  Result result = it->second;
  failures_.erase(it);
  calls_.push_back(std::string(call) + " failed");
  return result;
}

// Records a failure of the backend itself, so tests can see it.
Result ProxyMidiApi::Leave(const char* call, Result result) {
  if (result != kOk) {
    // The mutex is free while the backend works, so callbacks on other threads can be noted
    // meanwhile. Entries from other threads may therefore stand between a call and its "failed"
    // entry.
    std::lock_guard lock(mutex_);
    calls_.push_back(std::string(call) + " failed");
  }
  return result;
}

void ProxyMidiApi::FailNext(const std::string& call, Result result) {
  std::lock_guard lock(mutex_);
  // One failure is held per name; planning another before it is used replaces it.
  failures_[call] = result;
}

void ProxyMidiApi::NoteCallback(Message message) {
  std::lock_guard lock(mutex_);
  callbackThreads_.insert(std::this_thread::get_id());
  ++callbackCounts_[message];
}

std::size_t ProxyMidiApi::CallbackCount(Message message) const {
  std::lock_guard lock(mutex_);
  auto it = callbackCounts_.find(message);
  // Looked up with find because operator[] would insert an entry, which a const method cannot do.
  return it == callbackCounts_.end() ? 0 : it->second;
}

std::vector<std::string> ProxyMidiApi::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void ProxyMidiApi::ClearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

std::size_t ProxyMidiApi::Count(const std::string& call) const {
  std::lock_guard lock(mutex_);
  // Matches whole entries: "InOpen" counts every attempt, failed ones included, while "InOpen
  // failed" counts just the failures.
  return static_cast<std::size_t>(std::count(calls_.begin(), calls_.end(), call));
}

std::set<std::thread::id> ProxyMidiApi::CallbackThreads() const {
  std::lock_guard lock(mutex_);
  return callbackThreads_;
}

void ProxyMidiApi::InTrampoline(InHandle handle, Message message, uintptr_t route, uintptr_t p1, uintptr_t p2) {
  auto* r = reinterpret_cast<Route*>(route);
  // Noted before passing on, so a test that sees the effect of a callback also finds its thread
  // and count recorded. The lock is released again by then, which lets the callback call back into
  // the proxy.
  r->proxy->NoteCallback(message);
  r->in(handle, message, r->instance, p1, p2);
}

void ProxyMidiApi::OutTrampoline(OutHandle handle, Message message, uintptr_t route, uintptr_t p1, uintptr_t p2) {
  auto* r = reinterpret_cast<Route*>(route);
  r->proxy->NoteCallback(message);
  r->out(handle, message, r->instance, p1, p2);
}

void ProxyMidiApi::InjectInput(Message message, uintptr_t param1, uintptr_t param2) {
  InHandle handle;
  Route route;
  {
    std::lock_guard lock(mutex_);
    auto it = inRoutes_.find(lastIn_);
    // lastIn_ keeps its value after a close, but the route is gone by then, so injecting without
    // an open device fails the test here and delivers nothing.
    ASSERT_NE(it, inRoutes_.end()) << "no input device open";
    handle = lastIn_;
    // Copied so that the mutex can be released before the callback runs: the callback may add a
    // buffer, which locks the same mutex.
    route = *it->second;
  }
  // Calls the manager's callback directly, not through the trampoline, so injected messages appear
  // in neither CallbackCount nor CallbackThreads. The join keeps the caller's buffer valid for as
  // long as the callback uses it.
  std::thread([&] { route.in(handle, message, route.instance, param1, param2); }).join();
}

// Device counts and names are passed straight on: they are not logged and cannot be made to fail.
uint32_t ProxyMidiApi::InDeviceCount() { return inner_->InDeviceCount(); }

Result ProxyMidiApi::InDeviceName(uint32_t id, std::u16string& name) { return inner_->InDeviceName(id, name); }

Result ProxyMidiApi::InDeviceNameByHandle(InHandle handle, std::u16string& name) {
  return inner_->InDeviceNameByHandle(handle, name);
}

Result ProxyMidiApi::InOpen(InHandle* handle, uint32_t id, InCallback callback, uintptr_t instance, uint32_t flags) {
  if (auto failure = Enter("InOpen")) return *failure;
  // The backend is given the route's address as its instance value. The route lives on the heap,
  // so that address stays the same when ownership moves into the map, and a callback arriving
  // before then already works. If the open fails, the route is freed on return.
  auto route = std::make_unique<Route>(Route{this, callback, nullptr, instance});
  Result result =
      Leave("InOpen", inner_->InOpen(handle, id, &InTrampoline, reinterpret_cast<uintptr_t>(route.get()), flags));
  if (result == kOk) {
    std::lock_guard lock(mutex_);
    inRoutes_[*handle] = std::move(route);
    lastIn_ = *handle;
  }
  return result;
}

Result ProxyMidiApi::InPrepareHeader(InHandle handle, MidiHeader* header) {
  return Forward("InPrepareHeader", [&] { return inner_->InPrepareHeader(handle, header); });
}

Result ProxyMidiApi::InUnprepareHeader(InHandle handle, MidiHeader* header) {
  return Forward("InUnprepareHeader", [&] { return inner_->InUnprepareHeader(handle, header); });
}

Result ProxyMidiApi::InAddBuffer(InHandle handle, MidiHeader* header) {
  return Forward("InAddBuffer", [&] { return inner_->InAddBuffer(handle, header); });
}

Result ProxyMidiApi::InStart(InHandle handle) {
  return Forward("InStart", [&] { return inner_->InStart(handle); });
}

Result ProxyMidiApi::InStop(InHandle handle) {
  return Forward("InStop", [&] { return inner_->InStop(handle); });
}

Result ProxyMidiApi::InReset(InHandle handle) {
  return Forward("InReset", [&] { return inner_->InReset(handle); });
}

Result ProxyMidiApi::InClose(InHandle handle) {
  // Log ignores a planned failure, so a close reaches the backend in any case.
  Log("InClose");
  Result result = Leave("InClose", inner_->InClose(handle));
  // After a failed close the route stays, since the device may still call back through it.
  if (result == kOk) {
    std::lock_guard lock(mutex_);
    inRoutes_.erase(handle);  // no callback for it runs any more
  }
  return result;
}

uint32_t ProxyMidiApi::OutDeviceCount() { return inner_->OutDeviceCount(); }

Result ProxyMidiApi::OutDeviceName(uint32_t id, std::u16string& name) { return inner_->OutDeviceName(id, name); }

Result ProxyMidiApi::OutDeviceNameByHandle(OutHandle handle, std::u16string& name) {
  return inner_->OutDeviceNameByHandle(handle, name);
}

Result ProxyMidiApi::OutOpen(OutHandle* handle, uint32_t id, OutCallback callback, uintptr_t instance) {
  if (auto failure = Enter("OutOpen")) return *failure;
  // Same ownership as in InOpen, but the handle is not remembered as the last one, since only
  // input can be injected.
  auto route = std::make_unique<Route>(Route{this, nullptr, callback, instance});
  Result result = Leave("OutOpen", inner_->OutOpen(handle, id, &OutTrampoline, reinterpret_cast<uintptr_t>(route.get())));
  if (result == kOk) {
    std::lock_guard lock(mutex_);
    outRoutes_[*handle] = std::move(route);
  }
  return result;
}

Result ProxyMidiApi::OutShortMessage(OutHandle handle, uint32_t packed) {
  return Forward("OutShortMessage", [&] { return inner_->OutShortMessage(handle, packed); });
}

Result ProxyMidiApi::OutPrepareHeader(OutHandle handle, MidiHeader* header) {
  return Forward("OutPrepareHeader", [&] { return inner_->OutPrepareHeader(handle, header); });
}

Result ProxyMidiApi::OutLongMessage(OutHandle handle, MidiHeader* header) {
  return Forward("OutLongMessage", [&] { return inner_->OutLongMessage(handle, header); });
}

Result ProxyMidiApi::OutUnprepareHeader(OutHandle handle, MidiHeader* header) {
  return Forward("OutUnprepareHeader", [&] { return inner_->OutUnprepareHeader(handle, header); });
}

Result ProxyMidiApi::OutReset(OutHandle handle) {
  return Forward("OutReset", [&] { return inner_->OutReset(handle); });
}

Result ProxyMidiApi::OutClose(OutHandle handle) {
  Log("OutClose");
  Result result = Leave("OutClose", inner_->OutClose(handle));
  if (result == kOk) {
    std::lock_guard lock(mutex_);
    outRoutes_.erase(handle);
  }
  return result;
}

// ---- CaptureClient -----------------------------------------------------------

void CaptureClient::Receive(const QL::RCPtr<QL::LNotificationDistributor>& sender,
                            const QL::RCPtr<QL::LNotification>& notification) {
  if (!notification || notification->GetId() != QL::LNotification::InternId(QL::NID_MIDI_DATA_CAPTURED)) return;
  QL::ConstRCPtr<QL::LMidiCaptureNotificationData> data =
      QL::DynamicCast<QL::LMidiCaptureNotificationData>(notification->GetData());
  Captured captured;
  // A notification with other data or none is still recorded, with empty bytes, so the test sees
  // that it came.
  if (data) {
    const auto& bytes = data->GetBytes();
    const auto* first = reinterpret_cast<const uint8_t*>(bytes.GetData());
    captured.bytes.assign(first, first + bytes.GetCount());
    captured.deviceName = std::u16string(data->GetDeviceName().View());
    captured.timestamp = data->GetTimestamp();
  }
  captured.thread = std::this_thread::get_id();
  // Kept as a plain address for comparison. A counted reference here would keep the manager alive
  // for as long as the message is stored.
  captured.sender = sender.Get();
  {
    std::lock_guard lock(mutex_);
    messages_.push_back(std::move(captured));
  }
  changed_.notify_all();
  // Called with the mutex released, since the hook may block while the test calls WaitFor or
  // Messages. Set the hook before registering the client, as it is read without a lock.
  if (onReceive) onReceive(*this, sender);
}

std::vector<Captured> CaptureClient::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

bool CaptureClient::WaitFor(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // True as soon as at least count messages are in, so more may follow; a test for an exact number
  // has to drain first.
  return changed_.wait_for(lock, timeout, [&] { return messages_.size() >= count; });
}

// ---- helpers -----------------------------------------------------------------

QL::ArrayBuffer<signed char> Bytes(const std::vector<uint8_t>& bytes) {
  QL::ArrayBuffer<signed char> array;
  EXPECT_GE(array.SetCount(static_cast<uint32_t>(bytes.size())), 0);
  // An empty vector may have a null data pointer, which memcpy does not allow even for zero bytes.
  if (!bytes.empty()) std::memcpy(array.GetData(), bytes.data(), bytes.size());
  return array;
}

// The length includes both framing bytes: SysEx(300) is 0xF0, 298 fill bytes and 0xF7. It must be
// at least 2 for both to fit, and fill must stay below 0x80 to be a data byte.
std::vector<uint8_t> SysEx(std::size_t length, uint8_t fill) {
  std::vector<uint8_t> bytes(length, fill);
  bytes.front() = 0xF0;
  bytes.back() = 0xF7;
  return bytes;
}

// ---- MidiCommTest ------------------------------------------------------------

void MidiCommTest::Install(const std::vector<SimMixerConfig>& configs) {
  // A test may install a second set of mixers; the earlier manager has to go while its own backend
  // is still installed.
  if (comm) ReleaseManager();
  sim = std::make_shared<SimMidiApi>();
  mixers.clear();
  // Keeps the order of configs, so Mixer() is the first one. With an empty list Mixer() must not
  // be called.
  for (const SimMixerConfig& config : configs) mixers.push_back(sim->AddMixer(config));
  proxy = std::make_shared<ProxyMidiApi>(sim);
  installed.reset();
  installed.emplace(proxy);
  // Create is given no backend, so the proxy must already be installed at this point.
  comm = QL::RCPtr<QL::LMidiComm>(QL::LMidiCommInterface::Create());
  ASSERT_TRUE(comm);
  client = QL::RCPtr<CaptureClient>(new CaptureClient);
  ASSERT_NE(nullptr, client->RegisterForNotification(comm, QL::NID_MIDI_DATA_CAPTURED));
}

// Derived fixtures must release their own ports before calling this, or the port counts checked in
// ReleaseManager fail.
void MidiCommTest::TearDown() { ReleaseManager(); }

void MidiCommTest::ReleaseManager() {
  if (comm) {
    // The test's ports are gone: nothing new is queued, and once the queue is
    // empty the client can leave without racing a delivery.
    EXPECT_EQ(0u, comm->GetCapturePortCount());
    EXPECT_EQ(0u, comm->GetRenderPortCount());
    EXPECT_EQ(S_OK, comm->FlushCapturedData(kWaitMs));
  }
  // The order matters: the client leaves, then the manager is let go, and the backend is
  // uninstalled last. A second call finds everything empty and does nothing, so a test may release
  // the manager itself before TearDown.
  if (client) client->UnregisterFromAllDistributors();
  client = nullptr;
  comm = nullptr;
  installed.reset();
}

void MidiCommTest::Settle() {
  // Mixers first, because one that is still sending would give the driver new callbacks after the
  // second wait. Delivery to clients on the pool thread is not covered; FlushCapturedData waits
  // for that.
  for (const auto& mixer : mixers) ASSERT_TRUE(mixer->WaitUntilQuiet(kWait));
  ASSERT_TRUE(sim->WaitForCallbacks(kWait));
}

}  // namespace midicomm_test
