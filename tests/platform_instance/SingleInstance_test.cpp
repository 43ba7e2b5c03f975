// The single-instance service: one lock per program and user, the door the
// first instance opens once it has a window, and what a second start hands
// over through it; bad knocks and the runtime folder's safety.
#include "TempFolder.h"
#include "Unprivileged.h"

#include <platform/instance/SingleInstance.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using platform::instance::Message;
using platform::instance::SingleInstance;

class SingleInstanceTest : public ::testing::Test
{
protected:
    SingleInstanceTest()
    {
        const char* saved = std::getenv("XDG_RUNTIME_DIR");
        m_saved = saved ? saved : "";
        m_had = saved != nullptr;
        ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    }
    ~SingleInstanceTest() override
    {
        if (m_had)
            ::setenv("XDG_RUNTIME_DIR", m_saved.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }

    qltest::TempFolder runtime;

    // Connects to the door and sends raw bytes; false when either step fails.
    bool Knock(const std::string& bytes) const
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, (runtime / "AppPrevent.sock").c_str());
        const bool sent = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                          ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
        if (fd >= 0)
            ::close(fd);
        return sent;
    }

    static std::string Header(uint32_t id, uint32_t size)
    {
        std::string h = "QLCD";
        for (const uint32_t word : {id, size})
            for (int i = 0; i < 4; ++i)
                h += static_cast<char>(word >> (8 * i));
        return h;
    }

private:
    std::string m_saved;
    bool m_had = false;
};

TEST_F(SingleInstanceTest, ASecondStartHandsItsCommandLineToTheFirstOnceItListens)
{
    const auto first = SingleInstance::Claim("Valtro DJ_App_FirmwareUpdaterPrevent");
    ASSERT_TRUE(first->IsFirst());
    EXPECT_EQ(runtime.Path(), first->GetFolder());
    const auto second = SingleInstance::Claim("Valtro DJ_App_FirmwareUpdaterPrevent");
    EXPECT_FALSE(second->IsFirst());
    EXPECT_TRUE(SingleInstance::Claim("OtherPrevent")->IsFirst()) << "another program has a lock of its own";

    EXPECT_FALSE(second->HandOver("-SILENT")) << "no window yet: nobody listens";
    ASSERT_TRUE(first->Listen());
    EXPECT_TRUE(first->Poll().empty());
    EXPECT_TRUE(second->HandOver("-FIRMWARE_IMAGE_NAME=\"my fw.syx\" -ALWAYS_UPDATE"));
    EXPECT_TRUE(second->HandOver(""));
    EXPECT_EQ((std::vector<Message>{{platform::instance::kActivate, ""},
                                     {platform::instance::kCommandLine, "-FIRMWARE_IMAGE_NAME=\"my fw.syx\" -ALWAYS_UPDATE"},
                                     {platform::instance::kActivate, ""}}),
              first->Poll());
    EXPECT_FALSE(first->HandOver("x")) << "the first instance does not knock";
}

TEST_F(SingleInstanceTest, TheLockAndTheDoorGoWithTheFirstInstance)
{
    auto first = SingleInstance::Claim("AppPrevent");
    ASSERT_TRUE(first->Listen());
    struct stat info{};
    ASSERT_EQ(0, ::stat((runtime / "AppPrevent.sock").c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777);
    first.reset();
    EXPECT_NE(0, ::access((runtime / "AppPrevent.sock").c_str(), F_OK));
    EXPECT_TRUE(SingleInstance::Claim("AppPrevent")->IsFirst());
}

TEST_F(SingleInstanceTest, EveryDescriptorIsClosedOnExec)
{
    const auto first = SingleInstance::Claim("AppPrevent");
    ASSERT_TRUE(first->Listen());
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
        // The lock file, and the listening socket (bound to our path).
        bool ours = what == runtime / "AppPrevent.lock";
        if (what.rfind("socket:", 0) == 0) {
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
    EXPECT_EQ(2, checked);
}

// Raw knocks at the door: a text bounded by its length whether or not it
// ends in a zero; a wrong magic, an unknown id or an oversized length ends
// that knock without taking anything further from it.
TEST_F(SingleInstanceTest, BadKnocksAreDroppedAndTextsAreBoundedByTheirLength)
{
    const auto first = SingleInstance::Claim("AppPrevent");
    ASSERT_TRUE(first->Listen());
    EXPECT_TRUE(Knock(Header(1125, 3) + "abc" + Header(1125, 5) + std::string("de\0fg", 5) + Header(1, 0)));
    EXPECT_TRUE(Knock("XXXX" + Header(1125, 3) + "abc"));
    EXPECT_TRUE(Knock(Header(7, 0) + Header(1125, 3) + "abc"));
    EXPECT_TRUE(Knock(Header(1125, 0x7FFFFFFF) + "abc"));
    EXPECT_TRUE(Knock(Header(1125, 10) + "short"));  // the sender stopped early
    EXPECT_EQ((std::vector<Message>{{1125, "abc"}, {1125, "de"}, {1, ""}}), first->Poll());
}

// Even where another user can reach the door (a folder and socket opened up
// by hand), what that user hands over is not taken.
TEST_F(SingleInstanceTest, AKnockFromAnotherUserIsNotTaken)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can knock as another user";
    const auto first = SingleInstance::Claim("AppPrevent");
    ASSERT_TRUE(first->Listen());
    runtime.OpenToEveryone();
    ASSERT_EQ(0, ::chmod((runtime / "AppPrevent.sock").c_str(), 0666));
    const int knocked = qltest::RunUnprivileged([&] { return Knock(Header(1125, 3) + "abc") ? 0 : 1; });
    ASSERT_EQ(0, knocked) << "the other user could not reach the door";
    EXPECT_TRUE(first->Poll().empty());
    ASSERT_TRUE(Knock(Header(1125, 3) + "abc"));
    EXPECT_EQ((std::vector<Message>{{1125, "abc"}}), first->Poll()) << "the owner's own knock is taken";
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
