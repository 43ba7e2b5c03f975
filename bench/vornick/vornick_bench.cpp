// The firmware transfer of the MIDI updater, against a simulated mixer that
// the user has switched into update mode.
//
// TransferOnRealClock: a 16 KiB file on the real clock. Its floor is the pause
// after every slice, 128 slices x 20 ms = 2560 ms; the counters give the wall
// time against that floor ("vs_floor", 1.0 = no overhead at all) and the
// process's CPU time while the transfer runs (user + system, every thread,
// from getrusage), also as a share of the wall time.
//
// TransferWithoutPauses: the same file on a virtual clock, so the pauses take
// no time: what remains is what the engine, the port layer and the driver cost
// per transfer (and per slice).
#include "Engine/UpdateEngine.h"

#include <ql/Array.h>
#include <ql/NotificationCenterManager.h>

#include <platform/clock/Clock.h>
#include <platform/clock/sim/VirtualClock.h>
#include <platform/midi/MidiBackend.h>
#include <platform/midi/sim/SimMidiApi.h>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kFileSize = 16 * 1024;
constexpr double kFloorMs = 128 * 20.0;

using qlbench::CpuMs;

// A silent mixer, an engine that found it, and a 16 KiB firmware file.
class Setup
{
public:
    Setup()
    {
        platform::midi::SimMixerConfig config;
        config.mode = platform::midi::SimMixerMode::kUpdate;
        m_sim = std::make_shared<platform::midi::SimMidiApi>(config);
        m_backend.emplace(m_sim);
        // The mixer is silent; the probe need not wait long for it.
        LUpdateEngine::SetDefaultReplyTimeout(100);

        std::vector<char> bytes(kFileSize);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i % 128 == 0 ? 0xF0 : (i * 37) & 0x7F);
        m_file.emplace("ql-vornick-bench", "KQ27DSP_FULL.syx", bytes);

        engine = LUpdateEngine::Create();
        engine->Initialize(QL::WString());
        LUpdateEngineInterface::DeviceDefinition definition;
        const QL::WString name(u"Valtro DJ T4500 Crest");
        definition.normalModeCapturePortName = name;
        definition.updateModeCapturePortName = name;
        definition.normalModeRenderPortName = name;
        definition.updateModeRenderPortName = name;
        QL::Array<LUpdateEngineInterface::DeviceDefinition> definitions;
        definitions.AddItem(definition);
        engine->SetDeviceDefinitions(definitions);
        engine->SetFirmwareFilePath(QL::WString(m_file->Path().string().c_str()));
        engine->SetPostingEnabled(false);  // nobody drains the notifications here
        engine->ScanForDevices();
        if (engine->GetDeviceState() != LUpdateEngineInterface::InUpdateMode)
            throw std::runtime_error("the simulated mixer was not found in update mode");
    }

    ~Setup()
    {
        engine->WaitForUpdate(60000);
        engine = nullptr;
        QL::LNotificationCenterManager::ReleaseInstance();
        m_backend.reset();
    }

    // One whole transfer; false when it did not finish.
    bool Transfer()
    {
        if (QL::Failed(engine->StartUpdate()) || QL::Failed(engine->WaitForUpdate(60000)))
            return false;
        return engine->GetUpdateState(true) == LUpdateEngineInterface::Finished;
    }

    // Back to update mode for the next transfer (the window's refresh).
    void Refresh() { engine->RefreshSelectedDeviceState(); }

    QL::RCPtr<LUpdateEngine> engine;

private:
    std::shared_ptr<platform::midi::SimMidiApi> m_sim;
    std::optional<platform::midi::ScopedMidiApi> m_backend;
    std::optional<qlbench::ScratchFile> m_file;
};

void Measure(benchmark::State& state, bool realClock)
{
    platform::clock::VirtualClock virtualClock;
    std::optional<platform::clock::ScopedClock> scope;
    if (!realClock)
        scope.emplace(virtualClock);
    Setup setup;

    double wallTotal = 0;
    double cpuTotal = 0;
    int transfers = 0;
    for (auto _ : state) {
        const double cpuBefore = CpuMs();
        const auto start = std::chrono::steady_clock::now();
        const bool finished = setup.Transfer();
        const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const double cpu = CpuMs() - cpuBefore;
        if (!finished) {
            state.SkipWithError("the transfer did not finish");
            break;
        }
        state.SetIterationTime(wall / 1000.0);
        wallTotal += wall;
        cpuTotal += cpu;
        ++transfers;
        setup.Refresh();
    }
    if (transfers == 0)
        return;
    const double wall = wallTotal / transfers;
    const double cpu = cpuTotal / transfers;
    state.counters["wall_ms"] = wall;
    state.counters["cpu_ms"] = cpu;
    state.counters["cpu_share"] = cpu / wall;
    state.counters["ms_per_slice"] = wall / 128.0;
    if (realClock) {
        state.counters["floor_ms"] = kFloorMs;
        state.counters["vs_floor"] = wall / kFloorMs;
    }
    state.SetBytesProcessed(static_cast<int64_t>(kFileSize) * transfers);
}

void TransferOnRealClock(benchmark::State& state)
{
    Measure(state, true);
}

void TransferWithoutPauses(benchmark::State& state)
{
    Measure(state, false);
}

} // namespace

BENCHMARK(TransferOnRealClock)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TransferWithoutPauses)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
