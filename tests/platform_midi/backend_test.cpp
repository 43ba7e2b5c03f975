// Choosing the backend: ALSA by default (no devices on a machine without sound
// hardware), the simulated mixer through QL_SIMULATED_MIXER, or one installed
// by a test.
#include "MidiTestSupport.h"

#include <platform/midi/MidiBackend.h>
#include <platform/midi/linux/AlsaMidiApi.h>
#include <platform/midi/linux/AlsaTransport.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace midi_test {
namespace {

// Sets or clears QL_SIMULATED_MIXER for one test and puts it back after.
class EnvironmentSetting {
 public:
  explicit EnvironmentSetting(const char* value) {
    // Copied before setenv can invalidate the pointer; previous_ stays empty when the variable was
    // unset, which tells the destructor to remove it again.
    if (const char* old = std::getenv(kSimulatedMixerVariable)) previous_ = old;
    if (value != nullptr) {
      setenv(kSimulatedMixerVariable, value, 1);
    } else {
      unsetenv(kSimulatedMixerVariable);
    }
  }
  ~EnvironmentSetting() {
    if (previous_) {
      setenv(kSimulatedMixerVariable, previous_->c_str(), 1);
    } else {
      unsetenv(kSimulatedMixerVariable);
    }
  }

 private:
  std::optional<std::string> previous_;
};

TEST(AlsaBackend, ReportsNoDeviceWithoutSoundHardware) {
  // The counts of zero below need a machine without sound devices, so one that has /dev/snd skips
  // the test.
  if (std::filesystem::exists("/dev/snd")) GTEST_SKIP() << "this machine has sound devices";
  testing::internal::CaptureStderr();
  std::shared_ptr<MidiApi> api = CreateAlsaMidiApi();
  EXPECT_EQ(0u, api->InDeviceCount());
  EXPECT_EQ(0u, api->OutDeviceCount());
  std::u16string name;
  EXPECT_EQ(kErrBadDeviceId, api->InDeviceName(0, name));
  EXPECT_EQ(kErrBadDeviceId, api->OutDeviceName(0, name));
  InHandle in = nullptr;
  OutHandle out = nullptr;
  EXPECT_EQ(kErrBadDeviceId, api->InOpen(&in, 0, nullptr, 0, 0));
  EXPECT_EQ(kErrBadDeviceId, api->OutOpen(&out, 0, nullptr, 0));
  EXPECT_EQ(nullptr, in);
  EXPECT_EQ(nullptr, out);
  // Released before the captured text is read, so anything printed while the backend is torn down
  // counts too.
  api.reset();
  EXPECT_EQ("", testing::internal::GetCapturedStderr());  // ALSA's own complaints are silenced
}

TEST(AlsaNames, Utf8BecomesUtf16) {
  EXPECT_EQ(u"Valtro DJ T4500 Crest MIDI 1", Utf8ToUtf16("Valtro DJ T4500 Crest MIDI 1"));
  // The literal is split after \x9F because a hex escape takes every hex digit that follows, and
  // the e would become part of it. The last character lies beyond U+FFFF and becomes a surrogate
  // pair in UTF-16.
  EXPECT_EQ(u"Gr\u00FC\u00DFe \u20AC \U0001F3B9", Utf8ToUtf16("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x8E\xB9"));
  // Broken sequences, overlong forms and surrogates become replacement characters.
  EXPECT_EQ(u"a\uFFFDb", Utf8ToUtf16("a\xC3" "b"));
  // Only the first unit is compared, so how many replacements an overlong form gives is left open.
  EXPECT_EQ(u"\uFFFD", Utf8ToUtf16("\xC0\xAF").substr(0, 1));
  // These three bytes spell the surrogate U+D800 and must give exactly one replacement, not one
  // per byte.
  EXPECT_EQ(u"\uFFFD", Utf8ToUtf16("\xED\xA0\x80"));
  // A four-byte character cut off after two bytes gives one replacement for the whole remainder.
  EXPECT_EQ(u"x\uFFFD", Utf8ToUtf16("x\xF0\x9F"));
}

TEST(BackendChoice, AlsaUnlessTheSimulatorIsAskedFor) {
  EnvironmentSetting unset(nullptr);
  std::shared_ptr<MidiApi> api = CreateDefaultMidiApi();
  ASSERT_NE(nullptr, api);
  // The cast gives null for a backend of another type, so this shows only that the simulator was
  // not chosen.
  EXPECT_EQ(nullptr, dynamic_cast<SimMidiApi*>(api.get()));
}

TEST(BackendChoice, SimulatedMixerFromTheEnvironment) {
  // The blank after the comma is part of the test: it must not keep the version from being read.
  EnvironmentSetting set("update, version=1.2.3.4");
  std::shared_ptr<MidiApi> api = CreateDefaultMidiApi();
  auto* sim = dynamic_cast<SimMidiApi*>(api.get());
  ASSERT_NE(nullptr, sim);
  ASSERT_NE(nullptr, sim->Mixer());
  EXPECT_EQ(SimMixerMode::kUpdate, sim->Mixer()->Mode());
  EXPECT_EQ((std::array<uint8_t, 4>{1, 2, 3, 4}), sim->Mixer()->Config().version);
  std::u16string name;
  ASSERT_EQ(kOk, api->InDeviceName(0, name));
  EXPECT_EQ(kSimMixerName, name);
  ASSERT_EQ(kOk, api->OutDeviceName(0, name));
  EXPECT_EQ(kSimMixerName, name);
}

TEST(BackendChoice, EmptySettingMeansANormalMixer) {
  EnvironmentSetting set("");
  std::shared_ptr<MidiApi> api = CreateDefaultMidiApi();
  auto* sim = dynamic_cast<SimMidiApi*>(api.get());
  ASSERT_NE(nullptr, sim);
  EXPECT_EQ(SimMixerMode::kNormal, sim->Mixer()->Mode());
}

TEST(BackendChoice, UnreadableSettingIsReportedAndConnectsNoMixer) {
  EnvironmentSetting set("normal,reply-delay=soon");
  testing::internal::CaptureStderr();
  std::shared_ptr<MidiApi> api = CreateDefaultMidiApi();
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, said.find("QL_SIMULATED_MIXER"));
  EXPECT_NE(std::string::npos, said.find("reply-delay=soon"));
  ASSERT_NE(nullptr, dynamic_cast<SimMidiApi*>(api.get()));
  // The simulator is still chosen, only without devices, so a mistyped setting does not fall
  // through to real hardware.
  EXPECT_EQ(0u, api->InDeviceCount());
}

TEST(BackendChoice, InstalledBackendWinsForItsScope) {
  auto first = std::make_shared<SimMidiApi>();
  auto second = std::make_shared<SimMidiApi>();
  {
    ScopedMidiApi outer(first);
    EXPECT_EQ(first, CurrentMidiApi());
    {
      ScopedMidiApi inner(second);
      EXPECT_EQ(second, CurrentMidiApi());
    }
    EXPECT_EQ(first, CurrentMidiApi());
    // Replaces the backend while outer is still alive; the end of outer must then drop second as
    // well, not just the first it installed.
    InstallMidiApi(second);
    EXPECT_EQ(second, CurrentMidiApi());
  }
  // Back to the default, which stays the same for the process.
  EXPECT_NE(first, CurrentMidiApi());
  EXPECT_NE(second, CurrentMidiApi());
  EXPECT_EQ(CurrentMidiApi(), CurrentMidiApi());
}

struct SettingCase {
  const char* text;
  bool valid;
  // Null for settings that must be refused; the loop calls it only when valid is true.
  void (*check)(const SimMixerConfig&);
};

TEST(SimulatedMixerSetting, ReadsEveryItemAndRefusesWhatItCannotRead) {
  // The refused rows probe the edges: a version has exactly four parts and 128 is too large for
  // one, no-reply takes no value, and 99999999999 is more than 32 bits can hold.
  const SettingCase cases[] = {
      {"normal", true, [](const SimMixerConfig& c) { EXPECT_EQ(SimMixerMode::kNormal, c.mode); }},
      {" update ", true, [](const SimMixerConfig& c) { EXPECT_EQ(SimMixerMode::kUpdate, c.mode); }},
      {"version=1.1.5.4", true,
       [](const SimMixerConfig& c) { EXPECT_EQ((std::array<uint8_t, 4>{1, 1, 5, 4}), c.version); }},
      {"no-reply,reply-delay=2500,reply-length=36", true,
       [](const SimMixerConfig& c) {
         EXPECT_TRUE(c.noReply);
         EXPECT_EQ(2500u, c.replyDelayMs);
         EXPECT_EQ(36u, c.replyLength);
       }},
      {"refuse-long=2,no-done=3,vanish-after=1000", true,
       [](const SimMixerConfig& c) {
         // The fallback 99 differs from each expected value here, so an item that was never set
         // fails the comparison.
         EXPECT_EQ(2u, c.refuseLongMessage.value_or(99));
         EXPECT_EQ(3u, c.withholdDone.value_or(99));
         EXPECT_EQ(1000u, c.vanishAfterBytes.value_or(99));
       }},
      {"update,reboot-after=4096,reboot-version=2.0.0.0", true,
       [](const SimMixerConfig& c) {
         EXPECT_EQ(4096u, c.rebootAfterBytes.value_or(0));
         EXPECT_EQ((std::array<uint8_t, 4>{2, 0, 0, 0}), c.rebootVersion);
       }},
      {"fast", false, nullptr},
      {"version=1.1.5", false, nullptr},
      {"version=1.1.5.4.2", false, nullptr},
      {"version=1.1.5.128", false, nullptr},
      {"version=1.1..4", false, nullptr},
      {"reply-length=1", false, nullptr},
      {"reply-delay=-5", false, nullptr},
      {"reply-delay=99999999999", false, nullptr},
      {"no-reply=1", false, nullptr},
      {"normal=yes", false, nullptr},
      {"vanish-after=", false, nullptr},
  };
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(c.text);
    SimMixerConfig config;
    // A marker that no row asks for: a parser that stored 1.1.5 before noticing the missing fourth
    // part would overwrite it and be caught below.
    config.version = {9, 9, 9, 9};
    std::string error;
    EXPECT_EQ(c.valid, ParseSimMixerSetting(c.text, config, error));
    if (c.valid) {
      EXPECT_TRUE(error.empty());
      c.check(config);
    } else {
      EXPECT_FALSE(error.empty());
      EXPECT_EQ((std::array<uint8_t, 4>{9, 9, 9, 9}), config.version);  // untouched
    }
  }
}

}  // namespace
}  // namespace midi_test
