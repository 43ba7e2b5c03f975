// Zellary's run without its window, in this process, against the simulated
// mixer: after a finished download it waits, as the window does, up to 20
// looks 500 ms apart for the mixer to come back (on the virtual clock), and a
// request to end stops that wait.
#include "Zellary/ZellaryUpdateRun.h"

#include "SimulatedUsbMixer.h"
#include "TempFolder.h"

#include <platform/clock/sim/VirtualClock.h>
#include <platform/debug/sim/CaptureSink.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

struct RestartCase
{
    uint32_t rebootGapMs;
    bool back;
};

// A silent run against a mixer in update mode that restarts as configured
// (on the clock in place); the debug log of the run.
std::string RunSilently(platform::usb::SimUsbConfig config)
{
    config.mixers[0].startInUpdateMode = true;
    zellary_test::SimulatedUsbMixer mixer(config);
    qltest::TempFolder folder;
    const std::string image = folder.Write("image.bin", std::vector<uint8_t>(100, 0x5A));
    platform::debug::CaptureSink capture;
    LZellaryUpdateRun updater;
    EXPECT_EQ(updater.Run(QL::WString(("-SILENT -ABSOLUTE_FIRMWARE_FILE_PATH=" + image).c_str())),
              LUpdateRun::kExitNormal);
    std::string log;
    for (const auto& piece : capture.Take())
        log += piece.text;
    return log;
}

TEST(ZellaryUpdateRun, WaitsTenSecondsForTheMixerToRestart)
{
    // Back at the last look, or just too late for it.
    for (const RestartCase c : {RestartCase{500, true}, RestartCase{10000, true}, RestartCase{10001, false}}) {
        SCOPED_TRACE(c.rebootGapMs);
        platform::clock::VirtualClock clock;
        platform::clock::ScopedClock scopedClock(clock);
        platform::usb::SimUsbConfig config;
        config.mixers[0].rebootGapMs = c.rebootGapMs;
        const std::string log = RunSilently(config);
        ASSERT_NE(log.find("Zellary: waiting for the device to restart\n"), std::string::npos) << log;
        // The looks stop as soon as the mixer is back, after at most 20.
        const uint32_t looks = c.back ? (c.rebootGapMs + 499) / 500 : 20;
        EXPECT_EQ(clock.NowMs(), looks * 500u) << log;
        EXPECT_EQ(log.find("Zellary: the device did not come back\n") != std::string::npos, !c.back) << log;
        const char* outcome = c.back ? "update finished: the device restarted with the new version\n"
                                     : "update sent; the device has not restarted yet";
        EXPECT_NE(log.find(outcome), std::string::npos) << log;
    }
}

// A request to end while the run waits for the mixer ends the wait at the
// next look: the program never lingers for the mixer it no longer follows.
TEST(ZellaryUpdateRun, ARequestToEndStopsTheWaitForTheMixer)
{
    platform::clock::VirtualClock inner;
    // The request comes with the first look's wait.
    class RequestingClock final : public platform::clock::IClock
    {
    public:
        explicit RequestingClock(platform::clock::VirtualClock& clock) : m_inner(clock) {}
        uint32_t NowMs() override { return m_inner.NowMs(); }
        void SleepMs(uint32_t ms) override
        {
            if (ms == LZellaryUpdateRun::kReturnCheckMs && looks++ == 0)
                LUpdateRun::RequestEnd(SIGTERM);
            m_inner.SleepMs(ms);
        }
        int looks = 0;

    private:
        platform::clock::VirtualClock& m_inner;
    } clock(inner);
    platform::clock::ScopedClock scopedClock(clock);
    platform::usb::SimUsbConfig config;
    config.mixers[0].afterReset = platform::usb::SimMixerConfig::AfterReset::Never;
    const std::string log = RunSilently(config);
    EXPECT_EQ(clock.looks, 1) << log;
    EXPECT_NE(log.find("Zellary: the program ends: no longer waiting for the device\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Zellary: the device did not come back"), std::string::npos) << log;
}

} // namespace
