// The first instance's door under bad, slow and greedy knocks: a knock is
// taken whole or not at all, a slow one is dropped, a greedy one is cut off,
// and every poll returns at once with a bounded number of messages, so that
// the window that polls goes on painting.
#include "InstanceFixture.h"
#include "Unprivileged.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace {

using namespace instance_test;
using platform::instance::kCommandLine;
using platform::instance::kMaxText;

using DoorTest = InstanceTest;

// Raw knocks: only a whole, well-formed knock of at most two messages is
// taken; its text is bounded by its length whether or not it ends in a zero.
// A sentinel knock after each one shows that the door has dealt with it.
TEST_F(DoorTest, OnlyWholeWellFormedKnocksAreTaken)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        std::vector<Message> taken;
    };
    const Case cases[] = {
        {"an activation and a command line", WholeKnock("-X"), {{1, ""}, {1125, "-X"}}},
        {"a text without its zero", Header(1125, 3) + "abc", {{1125, "abc"}}},
        {"a text cut at its first zero", Header(1125, 5) + std::string("de\0fg", 5), {{1125, "de"}}},
        {"three messages", Header(1, 0) + Header(1, 0) + Header(1125, 3) + "abc", {}},
        {"a wrong magic", "XXXX" + Header(1125, 3).substr(4) + "abc", {}},
        {"an unknown id", Header(7, 0) + Header(1125, 3) + "abc", {}},
        {"good, then a wrong magic", Header(1125, 3) + "abcXXXX", {}},
        {"a text at the limit", Header(1125, kMaxText) + std::string(kMaxText - 1, 'w') + '\0',
         {{1125, std::string(kMaxText - 1, 'w')}}},
        {"a length beyond the limit", Header(1125, kMaxText + 1) + std::string(kMaxText + 1, 'a'), {}},
        {"a length far beyond the limit", Header(1125, 0x7FFFFFFF) + "abc", {}},
        {"the sender stopped early", Header(1125, 10) + "short", {}},
        {"nothing at all", "", {}},
    };
    const auto first = SingleInstance::Claim("AppPrevent");
    ASSERT_TRUE(first->Listen());
    Poller poller(*first);
    const Message sentinel{kCommandLine, "sentinel"};
    std::vector<Message> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Knock(c.bytes);  // a knock the door drops may fail half-way
        ASSERT_TRUE(Knock(Header(kCommandLine, 8) + "sentinel"));
        expected.insert(expected.end(), c.taken.begin(), c.taken.end());
        expected.push_back(sentinel);
        ASSERT_TRUE(poller.WaitFor([&](const auto& taken) { return taken.size() >= expected.size(); }));
        EXPECT_EQ(expected, poller.Taken());
    }
}

// Even where another user can reach the door (a folder and socket opened up
// by hand), what that user hands over is not taken.
TEST_F(DoorTest, AKnockFromAnotherUserIsNotTaken)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can knock as another user";
    const auto first = SingleInstance::Claim("AppPrevent");
    ASSERT_TRUE(first->Listen());
    runtime.OpenToEveryone();
    ASSERT_EQ(0, ::chmod((runtime / "AppPrevent.sock").c_str(), 0666));
    const int knocked = qltest::RunUnprivileged([&] { return Knock(Header(1125, 3) + "abc") ? 0 : 1; });
    ASSERT_EQ(0, knocked) << "the other user could not reach the door";
    Poller poller(*first);
    ASSERT_TRUE(Knock(Header(1125, 3) + "def"));
    ASSERT_TRUE(poller.WaitFor([](const auto& taken) { return !taken.empty(); }));
    EXPECT_EQ((std::vector<Message>{{1125, "def"}}), poller.Taken()) << "the owner's own knock is taken";
}

// A knock that sends one byte at a time, slowly, holds nothing up: another
// start's knock is taken (and answered) meanwhile, and the slow one is
// dropped once its time is up, long before it would have finished.
TEST_F(DoorTest, ASlowKnockIsDroppedAndHoldsNothingUp)
{
    const auto first = SingleInstance::Claim("AppPrevent");
    const auto second = SingleInstance::Claim("AppPrevent");
    ASSERT_TRUE(first->Listen());
    Poller poller(*first);
    const std::string knock = WholeKnock("-SLOW");
    const int slow = Connect();
    ASSERT_GE(slow, 0);
    // One byte every 50 ms: about 20 s for the whole knock.
    auto dropped = std::async(std::launch::async, [&] {
        for (const char byte : knock) {
            if (::send(slow, &byte, 1, MSG_NOSIGNAL) != 1)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(120));  // the drip under way
    EXPECT_TRUE(second->HandOver("-QUICK"));
    EXPECT_TRUE(dropped.get()) << "the slow knock went on to its end";
    ::close(slow);
    EXPECT_TRUE(poller.WaitFor([](const auto& taken) { return taken.size() >= 2; }));
    EXPECT_EQ((std::vector<Message>{{1, ""}, {1125, "-QUICK"}}), poller.Taken());
}

// One knock that streams valid messages without end is cut off, and nothing
// of it is taken; many knocks at once are taken a few per poll.
TEST_F(DoorTest, AGreedyKnockIsCutOffAndEachPollTakesAFew)
{
    const auto first = SingleInstance::Claim("AppPrevent");
    ASSERT_TRUE(first->Listen());
    {
        Poller poller(*first);
        const int greedy = Connect();
        ASSERT_GE(greedy, 0);
        const std::string message = Header(1125, kMaxText) + std::string(kMaxText - 1, 'g') + '\0';
        // The door cuts it off after a knock's worth of bytes; what the
        // sockets hold in between is a few messages at most.
        int sent = 0;
        while (sent < 2000 &&
               ::send(greedy, message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size()))
            ++sent;
        ::close(greedy);
        EXPECT_LT(sent, 100);
        ASSERT_TRUE(Knock(Header(kCommandLine, 8) + "sentinel"));
        ASSERT_TRUE(poller.WaitFor([](const auto& taken) { return !taken.empty(); }));
        EXPECT_EQ((std::vector<Message>{{kCommandLine, "sentinel"}}), poller.Taken());
    }
    // As many knocks as the door reads at once, queued before it polls.
    std::vector<Message> expected;
    for (int i = 0; i < platform::instance::kMaxOpenKnocks; ++i) {
        ASSERT_TRUE(Knock(WholeKnock("-N" + std::to_string(i))));
        expected.insert(expected.end(), {{1, ""}, {1125, "-N" + std::to_string(i)}});
    }
    Poller poller(*first);
    ASSERT_TRUE(poller.WaitFor([&](const auto& taken) { return taken.size() >= expected.size(); }));
    EXPECT_EQ(expected, poller.Taken());
    EXPECT_LE(poller.MostInOnePoll(),
              static_cast<size_t>(platform::instance::kKnocksPerPoll * platform::instance::kMaxMessagesPerKnock));
}

} // namespace
