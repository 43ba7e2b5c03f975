#pragma once
// The MIDI updater against simulated mixers: a fixture that installs the
// mixers as the MIDI backend and a virtual clock, makes engines the way the
// program does, writes firmware files into a folder of its own, and records
// what the engine posts to the application center.
#include "TextHelpers.h"
#include "TempFolder.h"
#include "PostedRecorder.h"
#include "Engine/UpdateEngine.h"
#include "Engine/UpdateNotificationData.h"

#include <ql/NotificationClient.h>
#include <ql/RCPtr.h>
#include <ql/StringT.h>

#include <platform/clock/Clock.h>
#include <platform/clock/sim/VirtualClock.h>
#include <platform/midi/MidiBackend.h>
#include <platform/midi/sim/SimMidiApi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vornick_test {

using qltest::U8;
using qltest::W;
using qltest::DeviceStateChanges;
using qltest::Posted;
using qltest::PostedRecorder;
using qltest::TempFolder;

using Engine = LUpdateEngineInterface;
using platform::midi::SimMixer;
using platform::midi::SimMixerConfig;
using platform::midi::SimMixerMode;

inline const QL::WString kProductName(u"Valtro DJ T4500 Crest");
// A wait that ends at once when all is well.
inline constexpr uint32_t kWaitMs = 10000;
// The identity reply time-out for tests whose devices stay silent.
inline constexpr uint32_t kShortReplyTimeoutMs = 150;

SimMixerConfig NormalMixer(std::array<uint8_t, 4> version = {1, 1, 0, 7});
SimMixerConfig UpdateModeMixer();

// Bytes of a test file: a system-exclusive stream, or any bytes at all.
std::vector<uint8_t> SysExStream(std::size_t size, uint32_t seed = 1);
std::vector<uint8_t> AnyBytes(std::size_t size, uint32_t seed = 1);

std::vector<double> Progress(const std::vector<Posted>& posted);
std::vector<bool> Completions(const std::vector<Posted>& posted);

// A clock that runs on virtual time and, at one chosen sleep, holds the
// sleeping thread until the test lets it go.
class GatedClock final : public platform::clock::IClock
{
public:
    // Holds the thread in its sleep number `sleep` (counted from 1).
    explicit GatedClock(uint32_t sleep) : m_holdAt(sleep) {}

    uint32_t NowMs() override { return m_clock.NowMs(); }
    void SleepMs(uint32_t ms) override;

    // false when no thread reached the held sleep in time.
    bool WaitUntilHeld();
    void Release();
    uint32_t GetSleepCount() const { return m_clock.GetSleepCount(); }

private:
    platform::clock::VirtualClock m_clock;
    const uint32_t m_holdAt;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
};



// The engine as the program makes it, noting at each device-state change
// (on the changing thread, before it is posted) the update state and the
// selected device's reason of that moment.
class WatchedEngine final : public LUpdateEngine
{
public:
    struct Change {
        int32_t deviceState;
        int32_t updateState;
        int32_t reason;
        bool operator==(const Change&) const = default;
    };
    static QL::RCPtr<WatchedEngine> Make() { return QL::RCPtr<WatchedEngine>(new WatchedEngine()); }

    void PostDeviceStateChange(int32_t newState, int32_t oldState) override;
    std::vector<Change> Changes();

private:
    WatchedEngine() = default;
    ~WatchedEngine() override = default;

    std::mutex m_mutex;
    std::vector<Change> m_changes;
};

// Simulated mixers as the MIDI backend, a virtual clock, a folder for
// firmware files and a recorder of the engine's notifications.
class MidiUpdaterTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the backend by one with these mixers (none: no MIDI devices).
    void Install(const std::vector<SimMixerConfig>& mixers);
    SimMixer& Mixer(std::size_t index = 0) { return *m_sim->Mixers().at(index); }

    // An engine made and set up as the program does, looking for the
    // product's ports (or those of `definitions`).
    QL::RCPtr<LUpdateEngine> MakeEngine();
    QL::RCPtr<LUpdateEngine> MakeEngine(const std::vector<Engine::DeviceDefinition>& definitions);
    static Engine::DeviceDefinition Definition(const QL::WString& portName);

    // Writes the file and makes it the engine's firmware file.
    std::string UseFirmware(LUpdateEngine& engine, const std::vector<uint8_t>& bytes,
                            const std::string& name = "KQ27DSP_FULL.syx");
    // Starts the update and waits for it: the job's completion flag.
    void RunUpdate(LUpdateEngine& engine);

    TempFolder folder;
    platform::clock::VirtualClock clock;
    std::optional<PostedRecorder> recorder;

private:
    std::optional<platform::clock::ScopedClock> m_clockScope;
    std::shared_ptr<platform::midi::SimMidiApi> m_sim;
    std::optional<platform::midi::ScopedMidiApi> m_backend;
    std::vector<QL::RCPtr<LUpdateEngine>> m_engines;
    uint32_t m_replyTimeout = 0;
    uint32_t m_sendTimeout = 0;
};

} // namespace vornick_test
