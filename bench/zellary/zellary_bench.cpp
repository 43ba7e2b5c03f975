// The DFU download of the USB updater, against a simulated mixer waiting in
// update mode.
//
// DownloadOnRealClock: a 256 KiB image (4096 blocks of 64 bytes) on the real
// clock. The simulator takes 1 ms per control transfer and answers each block
// once with a busy reply asking for a 5 ms poll time-out, which the engine
// waits 1.2 times (6 ms). The floor its own waits set is, per block, three
// transfers (the block, its status, the status after the wait) and that
// wait: 4096 x (3 x 1 + 6) ms = 36864 ms. The counters give the wall time
// against that floor ("vs_floor", 1.0 = no overhead at all) and the
// process's CPU time while the download runs (user + system, every thread,
// from getrusage), also as a share of the wall time.
//
// DownloadWithoutWaits: the same image on a virtual clock, so transfers and
// waits take no time: what remains is what the engine, the image reads and
// the simulator cost per download (and per block).
#include "Engine/USB_DFU/UpdateEngine.h"

#include <ql/Array.h>
#include <ql/NotificationCenterManager.h>

#include <platform/clock/Clock.h>
#include <platform/clock/sim/VirtualClock.h>
#include <platform/registry/sim/MemoryRegistry.h>
#include <platform/usb/sim/SimUsbBus.h>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kImageSize = 256 * 1024;
constexpr double kBlocks = kImageSize / 64.0;
constexpr double kFloorMs = kBlocks * (3 * 1.0 + 6.0);

using qlbench::CpuMs;

// A mixer in update mode, an engine that found it, and the image file.
class Setup
{
public:
    explicit Setup(uint32_t transferMs)
    {
        platform::usb::SimUsbConfig config;
        config.mixers[0].startInUpdateMode = true;
        config.mixers[0].transferMs = transferMs;
        config.mixers[0].busyReplies = 1;
        config.mixers[0].pollTimeoutMs = 5;
        m_bus = std::make_shared<platform::usb::SimUsbBus>(config);
        m_registry = std::make_shared<platform::registry::MemoryRegistry>();
        m_bus->InstallDriverFacts(*m_registry);
        m_usb.emplace(m_bus);
        m_driver.emplace(m_bus);
        m_scopedRegistry.emplace(m_registry);

        std::vector<char> bytes(kImageSize);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 37) ^ (i >> 8));
        m_file.emplace("ql-zellary-bench", "kq27_xmos_update_0x0100.bin", bytes);

        engine = LUpdateEngine::Create();
        engine->SetPostingEnabled(false);  // nobody drains the notifications here
        if (engine->Initialize(QL::WString()) != S_OK)
            throw std::runtime_error("the simulated driver was not accepted");
        LUpdateEngineInterface::DeviceDefinition definition;
        definition.normalModeVendorId = platform::usb::kSimVendorId;
        definition.normalModeProductId = 0x8007;
        definition.updateModeVendorId = platform::usb::kSimVendorId;
        definition.updateModeProductId = 0x9007;
        QL::Array<LUpdateEngineInterface::DeviceDefinition> definitions;
        definitions.AddItem(definition);
        engine->SetDeviceDefinitions(definitions);
        engine->SetFirmwareFilePath(QL::WString(m_file->Path().string().c_str()));
        engine->ScanForDevices();
        if (engine->GetDeviceState() != LUpdateEngineInterface::InUpdateMode)
            throw std::runtime_error("the simulated mixer was not found in update mode");
    }

    ~Setup()
    {
        engine->WaitForUpdate(600000);
        engine = nullptr;
        QL::LNotificationCenterManager::ReleaseInstance();
    }

    // One whole download; false when it did not finish. The mixer restarts
    // after it, so it is put back into update mode for the next one.
    bool Download()
    {
        m_bus->SetMode(0, platform::usb::SimUsbBus::Mode::Update);
        engine->RefreshSelectedDeviceState();
        if (QL::Failed(engine->StartUpdate()) || QL::Failed(engine->WaitForUpdate(600000)))
            return false;
        return engine->GetUpdateState(true) == LUpdateEngineInterface::Finished;
    }

    QL::RCPtr<LUpdateEngine> engine;

private:
    std::shared_ptr<platform::usb::SimUsbBus> m_bus;
    std::shared_ptr<platform::registry::MemoryRegistry> m_registry;
    std::optional<platform::usb::ScopedUsbApi> m_usb;
    std::optional<platform::audiodriver::ScopedAudioDriver> m_driver;
    std::optional<platform::registry::ScopedRegistry> m_scopedRegistry;
    std::optional<qlbench::ScratchFile> m_file;
};

void DownloadOnRealClock(benchmark::State& state)
{
    Setup setup(1);
    double wallMs = 0;
    double cpuMs = 0;
    for (auto _ : state) {
        const double cpuBefore = CpuMs();
        const auto start = std::chrono::steady_clock::now();
        if (!setup.Download()) {
            state.SkipWithError("the download did not finish");
            return;
        }
        wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        cpuMs += CpuMs() - cpuBefore;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["wall_ms"] = wallMs / runs;
    state.counters["floor_ms"] = kFloorMs;
    state.counters["vs_floor"] = wallMs / runs / kFloorMs;
    state.counters["cpu_ms"] = cpuMs / runs;
    state.counters["cpu_share"] = cpuMs / wallMs;
}
BENCHMARK(DownloadOnRealClock)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void DownloadWithoutWaits(benchmark::State& state)
{
    platform::clock::VirtualClock clock;
    platform::clock::ScopedClock scoped(clock);
    Setup setup(1);
    double wallUs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!setup.Download()) {
            state.SkipWithError("the download did not finish");
            return;
        }
        wallUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["per_block_us"] = wallUs / (kBlocks * static_cast<double>(state.iterations()));
}
BENCHMARK(DownloadWithoutWaits)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
