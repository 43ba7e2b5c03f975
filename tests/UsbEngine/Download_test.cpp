// The download against the simulated DFU device: the requests in order, the
// progress, a busy device, cancel, every failure with its states, and the
// image limits. Waits are counted on the virtual clock.
#include "Engine/USB_DFU/WinUsbDevice.h"
#include "Engine/UpdateNotificationData.h"

#include "PostedRecorder.h"
#include "TempFolder.h"
#include "UsbEngineTestSupport.h"

#include <ql/NotificationIds.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

namespace {

using usbtest::Utf8;
using Engine = LUpdateEngine;
using platform::usb::SimUsbBus;
using platform::usb::SimUsbConfig;

// Since 13 is odd, the bytes repeat only after 256, so neighbouring blocks of 64 differ: byte 0 is
// 5, while byte 64 is 837 modulo 256, which is 69. A block that is skipped, repeated or swapped
// with its neighbour shows in the comparison.
std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + 5);
    return bytes;
}

// A request as "type request value length", e.g. "21 01 2 2".
std::string Describe(const SimUsbBus::Transfer& transfer)
{
    std::ostringstream text;
    // The casts to int make the stream print numbers; a uint8_t would come out as a character.
    // Type and request are hexadecimal, while value and length are switched back to decimal.
    text << std::hex << std::uppercase << static_cast<int>(transfer.setup.requestType) << " "
         << (transfer.setup.request < 16 ? "0" : "") << static_cast<int>(transfer.setup.request) << std::dec << " "
         << transfer.setup.value << " " << transfer.setup.length;
    return text.str();
}

const std::vector<uint8_t> kOn{0x0D, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
const std::vector<uint8_t> kOff{0x0D, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0};
// The DFU status request with its reply of 6 bytes. In the expected lists "21 01" is a download
// with the block number as its value, "21 04" clears an error status and "21 06" aborts.
const char kStatus[] = "A1 03 0 6";

// Most tests call PerformUpdate directly, on their own thread, after Ready has put the engine
// where StartUpdate would. Those that need the job thread set the state back and call StartUpdate.
class DownloadTest : public usbtest::UsbEngineTest
{
protected:
    // The mixer found in update mode, the image file set, device state 8 as
    // StartUpdate leaves it; the clock at 0.
    void Ready(SimUsbConfig config, size_t imageSize)
    {
        // The configuration is a copy, so the caller's own stays as it was and can be changed and
        // passed in again.
        config.mixers[0].startInUpdateMode = true;
        Start(config);
        // ASSERT macros return from the function they stand in, which is why this helper returns
        // void.
        ASSERT_EQ(m_engine->Initialize(QL::WString()), S_OK);
        DefineAndScan();
        ASSERT_EQ(m_engine->GetDeviceState(), Engine::InUpdateMode);
        m_image = Pattern(imageSize);
        ASSERT_EQ(m_engine->SetFirmwareFilePath(QL::WString(m_folder.Write("image.bin", m_image).c_str())), S_OK);
        // Set by hand, because PerformUpdate refuses to run in any state but Updating.
        m_engine->SetDeviceState(Engine::Updating);
        // Reset last, so that time taken by the scan is not counted and NowMs afterwards is the
        // time the download itself waited.
        m_clock.Set(0);
    }

    std::vector<std::string> Requests() const
    {
        std::vector<std::string> requests;
        for (const SimUsbBus::Transfer& transfer : m_bus->GetTransfers())
            requests.push_back(Describe(transfer));
        return requests;
    }

    // What a failed update must leave behind, whatever the cause: the failed state, a device
    // marked with its reason, and kOff as the last write, so that a failure does not leave the
    // switch on.
    void ExpectFailed(Engine::FailureReason reason)
    {
        EXPECT_EQ(m_engine->GetUpdateState(false), Engine::Failed);
        EXPECT_EQ(m_engine->GetDeviceState(), Engine::CannotBeUpdated);
        EXPECT_EQ(Found().failureReason, reason);
        // back() on an empty list is undefined, so the list is checked first, with an ASSERT that
        // leaves the helper.
        ASSERT_FALSE(SuppressWrites().empty());
        EXPECT_EQ(SuppressWrites().back(), kOff);
    }

    qltest::TempFolder m_folder;
    // The bytes as first written to the file, kept to compare with what the simulated device
    // received.
    std::vector<uint8_t> m_image;
};

// Collects the progress values in posting order and checks on the way that the other fields keep
// their fixed values.
std::vector<double> Progress(const std::vector<qltest::Posted>& posted)
{
    std::vector<double> values;
    for (const qltest::Posted& item : posted) {
        if (item.id != std::u16string(QL::NID_FIRMWARE_UPDATE_PROGRESS))
            continue;
        const auto data = QL::DynamicCast<QL::LFirmwareUpdateProgressNotificationData>(item.data);
        EXPECT_TRUE(data && data->GetEstimateAutomatically() && data->GetSecondsRemaining() == -1 &&
                    data->GetPhase() == 0);
        // Data of another type casts to null; the expectation above has then failed already, and
        // the value is left out.
        if (data)
            values.push_back(data->GetProgress());
    }
    return values;
}

// 130 bytes make blocks of 64, 64 and 2. Three blocks give the progress steps 0, 1/3, 2/3 and 1.
TEST_F(DownloadTest, ASmallImageFromStartToEnd)
{
    SimUsbConfig config;
    config.mixers[0].rebootGapMs = 800;
    Ready(config, 130);
    qltest::PostedRecorder recorder;
    m_engine->SetPostingEnabled(true);
    ASSERT_EQ(m_engine->StartUpdate(), E_FAIL);  // already updating: nothing is started twice
    // Ready left the state at Updating, which makes StartUpdate refuse; a real start needs the
    // device back in update mode.
    m_engine->SetDeviceState(Engine::InUpdateMode);
    // Throws away what was posted so far, so the counts below belong to this run alone.
    recorder.Drain();
    ASSERT_EQ(m_engine->StartUpdate(), S_OK);
    ASSERT_EQ(m_engine->WaitForUpdate(60000), S_OK);

    // Each download is followed by a status request before the next one goes out. The empty
    // download that ends the image carries block number 0, not 3.
    const std::vector<std::string> expected = {
        kStatus,                              // already idle: no clearing
        "21 01 0 64", kStatus, "21 01 1 64", kStatus, "21 01 2 2", kStatus,
        "21 01 0 0",  kStatus,                // the end of the download
        "21 F3 0 0",                          // and the restart
    };
    EXPECT_EQ(Requests(), expected);
    EXPECT_EQ(m_bus->GetReceivedImage(0), m_image);
    const auto posted = recorder.Drain();
    EXPECT_EQ(Progress(posted), (std::vector<double>{0.0, 1.0 / 3, 2.0 / 3, 1.0}));
    ASSERT_EQ(qltest::CountOf(posted, QL::NID_FIRMWARE_UPDATE_COMPLETED), 1);
    EXPECT_EQ(m_engine->GetUpdateState(false), Engine::Finished);
    EXPECT_EQ(SuppressWrites(), (std::vector<std::vector<uint8_t>>{kOn, kOff}));
    // Restarting, the mixer is not back yet; once it is, with its new release.
    EXPECT_EQ(m_engine->GetDeviceState(), Engine::CannotBeUpdated);
    // The same 800 ms as the reboot gap set above: before that the mixer is on neither identity,
    // and a refresh would not find it.
    m_clock.Advance(800);
    ASSERT_EQ(m_engine->RefreshSelectedDeviceState(), S_OK);
    EXPECT_EQ(m_engine->GetDeviceState(), Engine::NotInUpdateMode);
    EXPECT_EQ(Utf8(Found().version.text), "1.0.0");
}

// The first status reply decides what is sent before block 0: nothing when idle, a clear for an
// error, an abort otherwise. A second status request then confirms that the device is idle.
TEST_F(DownloadTest, BringingTheDeviceToIdleFirst)
{
    struct Case
    {
        // The state numbers are those of the DFU standard: 2 idle, 3 and 5 within a download, 8
        // waiting for a reset, 10 error.
        uint8_t startState;
        std::vector<std::string> opening;
        bool ready;
        // The default lets rows that do not need it leave the field out.
        bool noIdle = false;
    };
    const Case cases[] = {
        {2, {kStatus, "21 01 0 10"}, true},
        {10, {kStatus, "21 04 0 0", kStatus, "21 01 0 10"}, true},
        // Left in the middle of a download by an interrupted run: clearing
        // is for the error state only, an abort brings it back.
        {5, {kStatus, "21 06 0 0", kStatus, "21 01 0 10"}, true},
        {3, {kStatus, "21 06 0 0", kStatus, "21 01 0 10"}, true},
        // Waiting for the reset after its manifestation, it refuses the
        // abort: the download never starts.
        {8, {kStatus, "21 06 0 0"}, false},
        // The request is taken, but the device is still not idle: the state
        // asked for afterwards decides, and the download never starts.
        {5, {kStatus, "21 06 0 0", kStatus}, false, true},
        {10, {kStatus, "21 04 0 0", kStatus}, false, true},
    };
    for (const Case& c : cases) {
        SimUsbConfig config;
        config.mixers[0].dfuStartState = c.startState;
        config.mixers[0].noIdle = c.noIdle;
        Ready(config, 10);
        const QLRESULT result = m_engine->PerformUpdate();
        const std::vector<std::string> requests = Requests();
        // The comparison below takes the first requests up to the length of the opening, so there
        // must be at least that many.
        ASSERT_GE(requests.size(), c.opening.size());
        EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + static_cast<long>(c.opening.size())),
                  c.opening)
            << int(c.startState) << (c.noIdle ? " no-idle" : "");
        if (c.ready) {
            EXPECT_EQ(result, S_OK);
        } else {
            EXPECT_EQ(result, E_FAIL);
            // For a device that never gets ready the opening is the whole exchange; equal sizes
            // show that no block followed.
            EXPECT_EQ(requests.size(), c.opening.size()) << int(c.startState) << (c.noIdle ? " no-idle" : "");
            ExpectFailed(Engine::DeviceAccessFailure);
            // PerformUpdate is called without StartUpdate, so no kOn comes first; the single write
            // is the kOff that ExpectFailed has just checked.
            EXPECT_EQ(SuppressWrites().size(), 1u);  // only switched back on
        }
    }
}

// 7 * 1.2 is 8.4 and gives 8, while 1 * 1.2 gives 1, so a wait is not always rounded up. The
// largest poll time-out that three bytes can hold would be over four hours and is cut to the fixed
// limit.
TEST_F(DownloadTest, ABusyDeviceIsGivenTheTimeItAsksFor)
{
    struct Case
    {
        uint32_t poll;
        uint32_t wait;
    };
    // 1.2 times the poll time-out, rounded to the nearest: 3.6 gives 4.
    const Case cases[] = {{100, 120}, {1, 1}, {0, 0}, {3, 4}, {7, 8}, {0xFFFFFF, WinUsbDevice::kMaxPollWaitMs}};
    for (const Case& c : cases) {
        SimUsbConfig config;
        config.mixers[0].busyReplies = 1;
        config.mixers[0].pollTimeoutMs = c.poll;
        Ready(config, 130);
        EXPECT_EQ(m_engine->PerformUpdate(), S_OK) << c.poll;
        // The 130 bytes are three blocks with one busy reply each, so the wait comes three times:
        // 360 ms for a poll time-out of 100.
        EXPECT_EQ(m_clock.NowMs(), 3 * c.wait) << c.poll;
        // Each block: the download, the busy reply, and the reply after the wait.
        const std::vector<std::string> requests = Requests();
        // Request 0 is the opening status, so 1 to 3 are the first block.
        EXPECT_EQ(std::vector<std::string>(requests.begin() + 1, requests.begin() + 4),
                  (std::vector<std::string>{"21 01 0 64", kStatus, kStatus}));
    }
}

// The first busy reply is answered with the scaled wait, later ones with a fixed 80 ms. Three busy
// replies take 120 + 2 * 80 = 280 ms; a device that stays busy is given up after 120 + 20 * 80 =
// 1720 ms.
TEST_F(DownloadTest, ADeviceStillBusyIsPolledTwentyTimes)
{
    SimUsbConfig config;
    config.mixers[0].busyReplies = 3;
    config.mixers[0].pollTimeoutMs = 100;
    Ready(config, 64);
    EXPECT_EQ(m_engine->PerformUpdate(), S_OK);
    EXPECT_EQ(m_clock.NowMs(), 120u + 2 * 80);  // two more busy replies, 80 ms apart

    config.mixers[0].busyForever = true;
    // Starts again from a new engine setup with the clock at 0, so the first download's 280 ms are
    // not in the total below.
    Ready(config, 64);
    EXPECT_EQ(m_engine->PerformUpdate(), E_FAIL);
    EXPECT_EQ(m_clock.NowMs(), 120u + 20 * 80);
    ExpectFailed(Engine::DeviceAccessFailure);
    EXPECT_EQ(m_bus->GetTransfers().back().setup.request, 0x03);  // nothing after the last status
}

TEST_F(DownloadTest, EveryFailureEndsInDeviceAccess)
{
    struct Case
    {
        const char* name;
        void (*configure)(platform::usb::SimMixerConfig&);
        // How much the device holds at the end, which places the failure. A stall in block 1
        // leaves 64 bytes; an error reported after it leaves 128, as its data had arrived; half of
        // it taken leaves 64 + 32 = 96; a failed verification comes after all 130.
        size_t bytesTaken;
    };
    const Case cases[] = {
        {"stall", [](platform::usb::SimMixerConfig& m) { m.stallBlock = 1; }, 64},
        {"disconnect", [](platform::usb::SimMixerConfig& m) { m.disconnectBlock = 1; }, 64},
        {"error status", [](platform::usb::SimMixerConfig& m) { m.errorBlock = 1; }, 128},
        {"short status reply", [](platform::usb::SimMixerConfig& m) { m.shortReplyBlock = 1; }, 128},
        {"block taken in part", [](platform::usb::SimMixerConfig& m) { m.partialBlock = 1; }, 96},
        {"image does not verify", [](platform::usb::SimMixerConfig& m) { m.manifestError = true; }, 130},
    };
    for (const Case& c : cases) {
        SimUsbConfig config;
        c.configure(config.mixers[0]);
        Ready(config, 130);
        qltest::PostedRecorder recorder;
        m_engine->SetPostingEnabled(true);
        EXPECT_EQ(m_engine->PerformUpdate(), E_FAIL) << c.name;
        ExpectFailed(Engine::DeviceAccessFailure);
        EXPECT_EQ(m_bus->GetReceivedImage(0).size(), c.bytesTaken) << c.name;
        // Never reported done, never restarted.
        const std::vector<double> progress = Progress(recorder.Drain());
        // Progress may be missing altogether, but a last value of 1.0 would tell the user that a
        // failed update was done.
        EXPECT_TRUE(progress.empty() || progress.back() < 1.0) << c.name;
        for (const std::string& request : Requests())
            EXPECT_NE(request, "21 F3 0 0") << c.name;
        // The recorder ends with this pass of the loop, so posting is switched off while it still
        // exists.
        m_engine->SetPostingEnabled(false);
    }
}

// 300 bytes are five blocks, so a cancel in block 1 leaves plenty unsent. That block still gets
// its status request, and then the abort takes the place of block 2.
TEST_F(DownloadTest, CancelFinishesTheBlockInProgress)
{
    SimUsbConfig config;
    // Gives each transfer a sleep on the clock, so counting sleeps counts transfers: status, block
    // 0, status, block 1.
    config.mixers[0].transferMs = 1;
    Ready(config, 300);
    // The cancel arrives while block 1 is being downloaded (the fourth
    // transfer), as a click on the UI thread would.
    class CancellingClock final : public platform::clock::IClock
    {
    public:
        CancellingClock(platform::clock::VirtualClock& inner, Engine& engine) : m_inner(inner), m_engine(engine) {}
        uint32_t NowMs() override { return m_inner.NowMs(); }
        void SleepMs(uint32_t ms) override
        {
            // AbortUpdate runs here inside PerformUpdate, on the same thread. It may only note the
            // request; waiting for the update to end would never return.
            if (++m_sleeps == 4)
                m_engine.AbortUpdate();
            m_inner.SleepMs(ms);
        }

    private:
        platform::clock::VirtualClock& m_inner;
        Engine& m_engine;
        int m_sleeps = 0;
    } cancelling(m_clock, *m_engine);
    // Put in place after Ready, so the sleeps counted are those of the download alone.
    platform::clock::ScopedClock scoped(cancelling);

    EXPECT_EQ(m_engine->PerformUpdate(), E_ABORT);
    EXPECT_EQ(Requests(), (std::vector<std::string>{kStatus, "21 01 0 64", kStatus, "21 01 1 64", kStatus, "21 06 0 0"}));
    EXPECT_EQ(m_engine->GetUpdateState(false), Engine::Aborted);
    // A cancelled device goes back to update mode with no failure reason, unlike a failed one, and
    // so can be updated again.
    EXPECT_EQ(m_engine->GetDeviceState(), Engine::InUpdateMode);
    EXPECT_EQ(Found().failureReason, Engine::NoReason);
    EXPECT_EQ(SuppressWrites().back(), kOff);
}

TEST_F(DownloadTest, ACancelFromAnotherThreadReportsAFailedCompletion)
{
    SimUsbConfig config;
    config.mixers[0].transferMs = 1;
    Ready(config, 300);
    qltest::PostedRecorder recorder;
    m_engine->SetPostingEnabled(true);
    m_engine->SetDeviceState(Engine::InUpdateMode);
    recorder.Drain();
    // The job thread holds still while block 1 is being downloaded, until the
    // other thread's cancel has been made.
    class GatedClock final : public platform::clock::IClock
    {
    public:
        explicit GatedClock(platform::clock::VirtualClock& inner) : m_inner(inner) {}
        uint32_t NowMs() override { return m_inner.NowMs(); }
        void SleepMs(uint32_t ms) override
        {
            // Exactly the fourth sleep, because a promise can be fulfilled only once; a second
            // set_value would throw.
            if (++m_sleeps == 4) {
                reached.set_value();
                // The time limit keeps the job thread from hanging if the cancel never comes.
                cancelled.wait_for(std::chrono::seconds(30));
            }
            m_inner.SleepMs(ms);
        }

        std::promise<void> reached;
        std::shared_future<void> cancelled;

    private:
        platform::clock::VirtualClock& m_inner;
        std::atomic<int> m_sleeps{0};
    } gated(m_clock);
    std::promise<void> cancel;
    // Both futures are connected before the clock is installed and the job started, since the job
    // thread uses them from its fourth sleep on.
    gated.cancelled = cancel.get_future().share();
    std::future<void> reached = gated.reached.get_future();
    platform::clock::ScopedClock scoped(gated);

    // Stays E_FAIL if block 1 is never reached, so the test then fails at the check below and does
    // not wait for ever.
    QLRESULT abortResult = E_FAIL;
    std::thread canceller([&] {
        if (reached.wait_for(std::chrono::seconds(30)) == std::future_status::ready)
            abortResult = m_engine->AbortUpdate();
        // Done whether or not the abort was made, so the job thread is released in either case.
        cancel.set_value();
    });
    ASSERT_EQ(m_engine->StartUpdate(), S_OK);
    // The result is kept and checked only after the join: an ASSERT that returned while the thread
    // was still joinable would end the whole program.
    const QLRESULT waited = m_engine->WaitForUpdate(60000);
    canceller.join();
    ASSERT_EQ(waited, S_OK);

    EXPECT_EQ(abortResult, S_OK);
    EXPECT_EQ(Requests(), (std::vector<std::string>{kStatus, "21 01 0 64", kStatus, "21 01 1 64", kStatus, "21 06 0 0"}));
    EXPECT_EQ(m_engine->GetUpdateState(false), Engine::Aborted);
    EXPECT_EQ(m_engine->GetDeviceState(), Engine::InUpdateMode);
    int failures = 0;
    const std::vector<qltest::Posted> posted = recorder.Drain();
    for (const qltest::Posted& item : posted) {
        if (item.id != std::u16string(QL::NID_FIRMWARE_UPDATE_COMPLETED))
            continue;
        const auto data = QL::DynamicCast<QL::LFirmwareUpdateCompletedNotificationData>(item.data);
        ASSERT_TRUE(data);
        failures += data->GetSuccess() ? 0 : 1;
    }
    // A cancel still posts exactly one completion, marked as no success, so a listener waiting for
    // the end hears of it.
    EXPECT_EQ(qltest::CountOf(posted, QL::NID_FIRMWARE_UPDATE_COMPLETED), 1);
    EXPECT_EQ(failures, 1);
}

// A refusal is not a failed update: nothing is sent or written, and both states stay as they were,
// so no failure is reported for a run that never began.
TEST_F(DownloadTest, RefusedWithoutAnUpdateUnderWayOrAFile)
{
    Ready(SimUsbConfig(), 130);
    m_engine->SetDeviceState(Engine::InUpdateMode);
    EXPECT_EQ(m_engine->PerformUpdate(), E_FAIL);
    m_engine->SetDeviceState(Engine::Updating);
    m_engine->SetFirmwareFileState(Engine::FileInvalid);
    EXPECT_EQ(m_engine->PerformUpdate(), E_FAIL);
    EXPECT_TRUE(m_bus->GetTransfers().empty());
    EXPECT_EQ(m_engine->GetUpdateState(false), Engine::Idle);
    EXPECT_EQ(m_engine->GetDeviceState(), Engine::Updating);
    EXPECT_TRUE(SuppressWrites().empty());
}

// The image is read whole before the first block: a file replaced or cut
// short while block 1 is being sent changes nothing that reaches the device.
TEST_F(DownloadTest, AFileChangedDuringTheDownloadSendsTheImageAsItWasRead)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> replacement;
    };
    // The first replacement has the same length as the image, so only its content could give it
    // away; the second is shorter than the part already sent.
    const Case cases[] = {{"overwritten", std::vector<uint8_t>(300, 0xEE)}, {"cut short", std::vector<uint8_t>(10, 1)}};
    for (const Case& c : cases) {
        SimUsbConfig config;
        config.mixers[0].transferMs = 1;
        Ready(config, 300);
        class RewritingClock final : public platform::clock::IClock
        {
        public:
            RewritingClock(platform::clock::VirtualClock& inner, std::function<void()> rewrite)
                : m_inner(inner), m_rewrite(std::move(rewrite))
            {
            }
            uint32_t NowMs() override { return m_inner.NowMs(); }
            void SleepMs(uint32_t ms) override
            {
                // The fourth sleep falls in block 1, when block 0 has gone out and four blocks are
                // still to come. Reading the file again for any of them would send replaced bytes.
                if (++m_sleeps == 4)
                    m_rewrite();
                m_inner.SleepMs(ms);
            }

        private:
            platform::clock::VirtualClock& m_inner;
            std::function<void()> m_rewrite;
            int m_sleeps = 0;
        } rewriting(m_clock, [&] { m_folder.Write("image.bin", c.replacement); });
        platform::clock::ScopedClock scoped(rewriting);

        EXPECT_EQ(m_engine->PerformUpdate(), S_OK) << c.name;
        EXPECT_EQ(m_bus->GetReceivedImage(0), m_image) << c.name;
        EXPECT_EQ(m_engine->GetUpdateState(false), Engine::Finished) << c.name;
    }
}

TEST_F(DownloadTest, AnImageThatCannotBeUsedIsAFileAccessFailure)
{
    struct Case
    {
        const char* name;
        // As 0 is taken for the removed file, 1 stands for an empty one and is turned into a
        // length of 0 below.
        uint64_t size;  // 0: the file is removed
    };
    // Past 4 GB, a length cut to 32 bits would read as a 130-byte image; a
    // sparse file takes no room on the disk.
    const Case cases[] = {
        {"65,536 blocks", 65536ull * 64}, {"empty", 1}, {"gone", 0}, {"beyond the file layer", (4ull << 30) + 130}};
    for (const Case& c : cases) {
        // A good 64-byte image is accepted first and spoiled afterwards, so the failure has to
        // come from PerformUpdate reading the file and not from setting its path.
        Ready(SimUsbConfig(), 64);
        const std::string path = m_folder / "image.bin";
        if (c.size == 0)
            std::filesystem::remove(path);
        else
            std::filesystem::resize_file(path, c.size == 1 ? 0 : c.size);
        EXPECT_EQ(m_engine->PerformUpdate(), E_FAIL) << c.name;
        ExpectFailed(Engine::FileAccessFailure);
        // The image is checked before the device is spoken to, so a bad file leaves it untouched.
        EXPECT_TRUE(m_bus->GetTransfers().empty()) << c.name;
        // Keeps the large file from outliving its row; for the file already gone, remove just
        // returns false.
        std::filesystem::remove(path);
    }
}

TEST(WinUsbDevice, RequestsOnAClosedConnection)
{
    WinUsbDevice device;
    EXPECT_FALSE(device.IsOpen());
    uint8_t status = 0;
    uint8_t state = 0;
    uint32_t wait = 5;
    EXPECT_EQ(device.DfuGetStatus(status, wait, state), WinUsbDevice::kTransferFailed);
    EXPECT_EQ(device.GetLastError(), WinUsbDevice::kNotOpen);
    // Both outputs started at 0, so 0xFF shows that a failed request overwrites them and leaves
    // nothing that could pass for a real reply.
    EXPECT_EQ(status, 0xFF);
    EXPECT_EQ(state, 0xFF);
    EXPECT_EQ(device.DfuAbort(), WinUsbDevice::kTransferFailed);
    EXPECT_EQ(device.SendResetRequest(), WinUsbDevice::kTransferFailed);
    // A bus without a device at this path: Open returns 0, and the last error changes from not
    // open to not found.
    platform::usb::ScopedUsbApi none(std::make_shared<SimUsbBus>());
    EXPECT_EQ(device.Open(QL::WString(u"usb:9-9#vid_0000&pid_0000#x")), 0);
    EXPECT_EQ(device.GetLastError(), platform::usb::kErrorNotFound);
}

} // namespace
