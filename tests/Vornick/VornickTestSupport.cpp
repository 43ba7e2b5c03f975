#include "VornickTestSupport.h"

#include "Engine/MidiComm.h"

#include <ql/Array.h>
#include <ql/Notification.h>
#include <ql/NotificationCenterManager.h>
#include <ql/NotificationIds.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace vornick_test {

SimMixerConfig NormalMixer(std::array<uint8_t, 4> version)
{
    SimMixerConfig config;
    config.version = version;
    return config;
}

SimMixerConfig UpdateModeMixer()
{
    SimMixerConfig config;
    config.mode = SimMixerMode::kUpdate;
    return config;
}

namespace {

uint32_t Next(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

} // namespace

std::vector<uint8_t> SysExStream(std::size_t size, uint32_t seed)
{
    // Messages of varying length: F0, 7-bit data, F7; the last one is cut to
    // the size and closed.
    std::vector<uint8_t> bytes;
    bytes.reserve(size);
    uint32_t state = seed;
    while (bytes.size() < size) {
        bytes.push_back(0xF0);
        const std::size_t length = 3 + Next(state) % 200;
        for (std::size_t i = 0; i < length && bytes.size() + 1 < size; ++i)
            bytes.push_back(static_cast<uint8_t>(Next(state) & 0x7F));
        if (bytes.size() < size)
            bytes.push_back(0xF7);
    }
    bytes.resize(size);
    if (size > 1)
        bytes.back() = 0xF7;
    return bytes;
}

std::vector<uint8_t> AnyBytes(std::size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = seed;
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(Next(state));
    return bytes;
}

// ----- notifications -----


std::vector<double> Progress(const std::vector<Posted>& posted)
{
    std::vector<double> values;
    for (const Posted& p : posted) {
        if (const auto progress = QL::DynamicCast<QL::LFirmwareUpdateProgressNotificationData>(p.data)) {
            // The fixed fields every report of this engine carries.
            EXPECT_EQ(0, progress->GetPhase());
            EXPECT_TRUE(progress->GetEstimateAutomatically());
            EXPECT_EQ(-1, progress->GetSecondsRemaining());
            EXPECT_FALSE(progress->GetLastFlag());
            values.push_back(progress->GetProgress());
        }
    }
    return values;
}

std::vector<bool> Completions(const std::vector<Posted>& posted)
{
    std::vector<bool> values;
    for (const Posted& p : posted) {
        if (const auto completed = QL::DynamicCast<QL::LFirmwareUpdateCompletedNotificationData>(p.data))
            values.push_back(completed->GetSuccess());
    }
    return values;
}

// ----- clock -----

void GatedClock::SleepMs(uint32_t ms)
{
    m_clock.SleepMs(ms);
    if (m_clock.GetSleepCount() != m_holdAt)
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_held = true;
    m_changed.notify_all();
    m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [this] { return m_released; });
}

bool GatedClock::WaitUntilHeld()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [this] { return m_held; });
}

void GatedClock::Release()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_released = true;
    m_changed.notify_all();
}

// ----- files -----


// ----- fixture -----

void MidiUpdaterTest::SetUp()
{
    m_replyTimeout = LUpdateEngine::GetDefaultReplyTimeout();
    m_sendTimeout = QL::LMidiComm::GetDefaultSendTimeout();
    m_clockScope.emplace(clock);
    recorder.emplace();
    Install({NormalMixer()});
}

void MidiUpdaterTest::TearDown()
{
    // Nothing may run on the clock or the backend once they go.
    for (const QL::RCPtr<LUpdateEngine>& engine : m_engines)
        EXPECT_EQ(S_OK, engine->WaitForUpdate(kWaitMs));
    m_engines.clear();
    recorder.reset();
    QL::LNotificationCenterManager::ReleaseInstance();
    m_backend.reset();
    m_sim.reset();
    m_clockScope.reset();
    LUpdateEngine::SetDefaultReplyTimeout(m_replyTimeout);
    QL::LMidiComm::SetDefaultSendTimeout(m_sendTimeout);
}

void MidiUpdaterTest::Install(const std::vector<SimMixerConfig>& mixers)
{
    m_backend.reset();
    m_sim = std::make_shared<platform::midi::SimMidiApi>();
    bool answers = false;
    for (const SimMixerConfig& config : mixers) {
        m_sim->AddMixer(config);
        answers = answers || (config.mode == SimMixerMode::kNormal && !config.noReply &&
                              config.replyLength == platform::midi::kIdentityReplyLength);
    }
    m_backend.emplace(m_sim);
    // A device that answers does so at once; one that stays silent costs the
    // whole wait, which need not be long here.
    LUpdateEngine::SetDefaultReplyTimeout(answers ? LUpdateEngine::kDefaultReplyTimeoutMs : kShortReplyTimeoutMs);
}

Engine::DeviceDefinition MidiUpdaterTest::Definition(const QL::WString& portName)
{
    Engine::DeviceDefinition definition;
    definition.normalModeCapturePortName = portName;
    definition.updateModeCapturePortName = portName;
    definition.normalModeRenderPortName = portName;
    definition.updateModeRenderPortName = portName;
    return definition;
}

void WatchedEngine::PostDeviceStateChange(int32_t newState, int32_t oldState)
{
    FailureReason reason = NoReason;
    GetDeviceErrorReason(GetSelectedDeviceIndex(), reason);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_changes.push_back({newState, GetUpdateState(false), reason});
    }
    LUpdateEngine::PostDeviceStateChange(newState, oldState);
}

std::vector<WatchedEngine::Change> WatchedEngine::Changes()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_changes;
}

QL::RCPtr<LUpdateEngine> MidiUpdaterTest::MakeEngine()
{
    return MakeEngine({Definition(kProductName)});
}

QL::RCPtr<LUpdateEngine> MidiUpdaterTest::MakeEngine(const std::vector<Engine::DeviceDefinition>& definitions)
{
    const QL::RCPtr<LUpdateEngine> engine(WatchedEngine::Make());
    EXPECT_EQ(S_OK, engine->Initialize(QL::WString()));
    QL::Array<Engine::DeviceDefinition> list;
    for (const Engine::DeviceDefinition& definition : definitions)
        list.AddItem(definition);
    EXPECT_EQ(S_OK, engine->SetDeviceDefinitions(list));
    m_engines.push_back(engine);
    return engine;
}

std::string MidiUpdaterTest::UseFirmware(LUpdateEngine& engine, const std::vector<uint8_t>& bytes,
                                         const std::string& name)
{
    const std::string path = folder.Write(name, bytes);
    EXPECT_EQ(S_OK, engine.SetFirmwareFilePath(W(path)));
    return path;
}

void MidiUpdaterTest::RunUpdate(LUpdateEngine& engine)
{
    ASSERT_EQ(S_OK, engine.StartUpdate());
    ASSERT_EQ(S_OK, engine.WaitForUpdate(kWaitMs));
}

} // namespace vornick_test
