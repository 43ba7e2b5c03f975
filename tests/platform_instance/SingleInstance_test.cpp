// The single-instance service: one lock per program and user, the door the
// first instance opens once it has a window, what a second start hands over
// through it and how it waits for a first one without a door; files planted
// where the lock or the door belong; the runtime folder's safety.
#include "InstanceFixture.h"
#include "Unprivileged.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <future>
#include <optional>
#include <string>

namespace {

using namespace instance_test;
using platform::instance::Holder;
using platform::instance::WaitOutcome;
using platform::instance::Waiting;

using SingleInstanceTest = InstanceTest;

TEST_F(SingleInstanceTest, ASecondStartHandsItsCommandLineToTheFirstOnceItListens)
{
    const auto first = SingleInstance::Claim("Valtro DJ_App_FirmwareUpdaterPrevent");
    ASSERT_TRUE(first->IsFirst());
    EXPECT_EQ(runtime.Path(), first->GetFolder());
    const auto second = SingleInstance::Claim("Valtro DJ_App_FirmwareUpdaterPrevent");
    EXPECT_FALSE(second->IsFirst());
    EXPECT_FALSE(second->IsRefused());
    EXPECT_EQ(::getpid(), second->GetHolderId()) << "the lock's file names its holder";
    EXPECT_TRUE(SingleInstance::Claim("OtherPrevent")->IsFirst()) << "another program has a lock of its own";

    EXPECT_FALSE(second->HandOver("-SILENT")) << "no window yet: nobody listens";
    ASSERT_TRUE(first->Listen(":7"));
    Holder holder;
    {
        Poller poller(*first);
        EXPECT_TRUE(second->HandOver("-FIRMWARE_IMAGE_NAME=\"my fw.syx\" -ALWAYS_UPDATE", &holder));
        EXPECT_TRUE(second->HandOver(""));
        // The receipt goes before the poll returns what it took.
        EXPECT_TRUE(poller.WaitFor([](const auto& taken) { return taken.size() >= 3; }));
        EXPECT_EQ((std::vector<Message>{{platform::instance::kActivate, ""},
                                         {platform::instance::kCommandLine, "-FIRMWARE_IMAGE_NAME=\"my fw.syx\" -ALWAYS_UPDATE"},
                                         {platform::instance::kActivate, ""}}),
                  poller.Taken());
    }
    EXPECT_EQ(::getpid(), holder.pid);
    EXPECT_EQ(":7", holder.display);
    EXPECT_FALSE(first->HandOver("x")) << "the first instance does not knock";
    EXPECT_FALSE(second->HandOver("-SILENT")) << "a knock nobody takes is no hand-over";
}

// The door closes before the first one ends (a later start then waits for
// the lock); the lock and the door go with it.
TEST_F(SingleInstanceTest, TheLockAndTheDoorGoWithTheFirstInstance)
{
    auto first = SingleInstance::Claim("AppPrevent");
    ASSERT_TRUE(first->Listen());
    struct stat info{};
    ASSERT_EQ(0, ::stat((runtime / "AppPrevent.sock").c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777);
    first->Close();
    EXPECT_FALSE(first->IsListening());
    EXPECT_NE(0, ::access((runtime / "AppPrevent.sock").c_str(), F_OK));
    EXPECT_FALSE(SingleInstance::Claim("AppPrevent")->IsFirst()) << "a closed door keeps the lock";
    ASSERT_TRUE(first->Listen());
    first.reset();
    EXPECT_NE(0, ::access((runtime / "AppPrevent.sock").c_str(), F_OK));
    EXPECT_TRUE(SingleInstance::Claim("AppPrevent")->IsFirst());
}

TEST_F(SingleInstanceTest, EveryDescriptorIsClosedOnExec)
{
    const auto first = SingleInstance::Claim("AppPrevent");
    ASSERT_TRUE(first->Listen());
    const int knock = Connect();
    ASSERT_GE(knock, 0);
    const auto taken = first->Poll();  // the open knock is ours as well
    int checked = 0;
    DIR* fds = ::opendir("/proc/self/fd");
    ASSERT_NE(nullptr, fds);
    while (const dirent* entry = ::readdir(fds)) {
        char target[PATH_MAX] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (::readlink(link.c_str(), target, sizeof target - 1) <= 0)
            continue;
        const std::string what = target;
        const int fd = std::atoi(entry->d_name);
        // The lock file, the listening socket and the accepted knock (both
        // bound to our path).
        bool ours = what == runtime / "AppPrevent.lock";
        if (what.rfind("socket:", 0) == 0 && fd != knock) {
            sockaddr_un address{};
            socklen_t length = sizeof address;
            ours = ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
                   address.sun_family == AF_UNIX && std::string(address.sun_path) == runtime / "AppPrevent.sock";
        }
        if (!ours)
            continue;
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << what;
        ++checked;
    }
    ::closedir(fds);
    ::close(knock);
    EXPECT_EQ(3, checked);
}

// A waiting second start: it hands over once the door opens, takes the lock
// once the first one has ended, and gives up when neither happens in time
// or when it is told to stop; it never runs beside a live first one.
TEST_F(SingleInstanceTest, ASecondStartWaitsForTheDoorOrForTheFirstOneToEnd)
{
    struct Case
    {
        const char* what;
        std::chrono::milliseconds limit;
        bool stop;
        // Done by the first one once the second says it waits.
        std::function<void(std::unique_ptr<SingleInstance>& first, std::optional<Poller>& poller)> then;
        WaitOutcome outcome;
    };
    const Case cases[] = {
        {"the door opens", std::chrono::seconds(60), false,
         [](auto& first, auto& poller) {
             ASSERT_TRUE(first->Listen("wayland-1"));
             poller.emplace(*first);
         },
         WaitOutcome::HandedOver},
        {"the first one ends", std::chrono::seconds(60), false, [](auto& first, auto&) { first.reset(); },
         WaitOutcome::Claimed},
        {"neither, for a while", std::chrono::milliseconds(300), false, [](auto&, auto&) {}, WaitOutcome::NoAnswer},
        {"asked to stop", std::chrono::seconds(60), true, [](auto&, auto&) {}, WaitOutcome::Stopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto first = SingleInstance::Claim("AppPrevent");
        ASSERT_TRUE(first->IsFirst());
        std::optional<Poller> poller;
        const auto second = SingleInstance::Claim("AppPrevent");
        std::promise<pid_t> told;
        Waiting waiting;
        waiting.limit = c.limit;
        waiting.started = [&](pid_t holder) { told.set_value(holder); };
        std::atomic<bool> stop{false};
        waiting.stop = [&] { return stop.load(); };
        Holder holder;
        auto outcome = std::async(std::launch::async, [&] { return second->WaitForHolder("-X", waiting, &holder); });
        auto toldFuture = told.get_future();
        ASSERT_EQ(std::future_status::ready, toldFuture.wait_for(std::chrono::seconds(20)));
        EXPECT_EQ(::getpid(), toldFuture.get()) << "it names the holder while it waits";
        c.then(first, poller);
        stop = c.stop;
        ASSERT_EQ(std::future_status::ready, outcome.wait_for(std::chrono::seconds(60)));
        EXPECT_EQ(c.outcome, outcome.get());
        EXPECT_EQ(c.outcome == WaitOutcome::Claimed, second->IsFirst());
        if (c.outcome == WaitOutcome::HandedOver) {
            EXPECT_EQ("wayland-1", holder.display);
            EXPECT_TRUE(poller->WaitFor([](const auto& taken) { return taken.size() >= 2; }));
            EXPECT_EQ((std::vector<Message>{{platform::instance::kActivate, ""}, {platform::instance::kCommandLine, "-X"}}),
                      poller->Taken());
        }
        if (c.outcome == WaitOutcome::Claimed) {
            EXPECT_FALSE(SingleInstance::Claim("AppPrevent")->IsFirst()) << "the second one holds the lock now";
        }
    }
}

// Whatever lies where the lock belongs, a start never goes on without the
// lock, and never changes a file it finds there.
TEST_F(SingleInstanceTest, AnythingButOurLockFileAtTheLocksPathRefusesTheStart)
{
    const std::string lock = runtime / "AppPrevent.lock";
    const std::string victim = runtime.Write("victim", {'k', 'e', 'e', 'p'});
    struct Case
    {
        const char* what;
        std::function<void()> plant;
        const char* reason;
    };
    const Case cases[] = {
        {"a symbolic link to a file", [&] { ASSERT_EQ(0, ::symlink(victim.c_str(), lock.c_str())); }, "symbolic link"},
        {"a symbolic link to nowhere", [&] { ASSERT_EQ(0, ::symlink("nowhere", lock.c_str())); }, "symbolic link"},
        {"a hard link to a file", [&] { ASSERT_EQ(0, ::link(victim.c_str(), lock.c_str())); }, "hard link"},
        {"a folder", [&] { ASSERT_EQ(0, ::mkdir(lock.c_str(), 0700)); }, "directory"},
        {"a pipe", [&] { ASSERT_EQ(0, ::mkfifo(lock.c_str(), 0600)); }, "not a plain file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant();
        std::string error;
        const auto start = SingleInstance::Claim("AppPrevent", &error);
        EXPECT_TRUE(start->IsRefused());
        EXPECT_FALSE(start->IsFirst());
        EXPECT_FALSE(start->Listen());
        EXPECT_NE(std::string::npos, error.find(lock)) << error;
        EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
        EXPECT_EQ("keep", runtime.ReadFile("victim"));
        EXPECT_EQ(WaitOutcome::NoAnswer, start->WaitForHolder("-X", Waiting{}));
        ASSERT_EQ(0, ::remove(lock.c_str()));
    }
    EXPECT_TRUE(SingleInstance::Claim("AppPrevent")->IsFirst()) << "once it is gone, the lock is taken";
}

// A second start knocks only at a socket of its own: through a link planted
// at the door's path it would hand its command line to whatever the link
// names. The first one replaces what it finds there by its door.
TEST_F(SingleInstanceTest, ALinkAtTheDoorsPathIsNotKnockedAt)
{
    const auto first = SingleInstance::Claim("AppPrevent");
    const auto second = SingleInstance::Claim("AppPrevent");
    const qltest::TempFolder elsewhere;
    ::setenv("XDG_RUNTIME_DIR", elsewhere.Path().c_str(), 1);
    const auto decoy = SingleInstance::Claim("AppPrevent");
    ASSERT_TRUE(decoy->Listen());
    ASSERT_EQ(0, ::symlink((elsewhere / "AppPrevent.sock").c_str(), (runtime / "AppPrevent.sock").c_str()));
    {
        Poller decoyPoller(*decoy);
        EXPECT_FALSE(second->HandOver("-SECRET"));
        EXPECT_TRUE(decoyPoller.Taken().empty());
    }

    ASSERT_TRUE(first->Listen());
    struct stat info{};
    ASSERT_EQ(0, ::lstat((runtime / "AppPrevent.sock").c_str(), &info));
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    Poller poller(*first);
    EXPECT_TRUE(second->HandOver("-SECRET"));
}

TEST_F(SingleInstanceTest, ARuntimeFolderOthersMayEnterIsNotUsed)
{
    runtime.OpenToEveryone();
    std::string error;
    const std::string folder = platform::instance::RuntimeFolder(&error);
    ASSERT_FALSE(folder.empty()) << error;
    EXPECT_NE(runtime.Path(), folder);
    struct stat info{};
    ASSERT_EQ(0, ::lstat(folder.c_str(), &info));
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(0700u, info.st_mode & 0777);
    EXPECT_EQ(::getuid(), info.st_uid);
}

} // namespace
