#include "FilesTestSupport.h"

#include <ql/DebugOutput.h>

#include <platform/debug/UdpSender.h>
#include <platform/debug/sim/CaptureSink.h>

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using QL::LDebugOutput;
using namespace files_test;

namespace {

// A UDP socket on 127.0.0.1 at a port the system chose.
class Receiver
{
public:
    Receiver()
    {
        m_socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        timeval timeout{5, 0};  // generous: a lost datagram fails the test, it does not hang it
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~Receiver() { ::close(m_socket); }

    int Port() const { return m_port; }

    // The next datagram, or "<nothing>" when none came (at once, unless waiting).
    std::string Next(bool wait = true)
    {
        char buffer[4096];
        const ssize_t got = ::recv(m_socket, buffer, sizeof buffer, wait ? 0 : MSG_DONTWAIT);
        return got < 0 ? "<nothing>" : std::string(buffer, static_cast<size_t>(got));
    }

    std::vector<std::string> NextMany(size_t count)
    {
        std::vector<std::string> datagrams;
        for (size_t i = 0; i < count; ++i)
            datagrams.push_back(Next());
        return datagrams;
    }

private:
    int m_socket = -1;
    int m_port = 0;
};

class UdpLogTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::debug::ResetUdpSender(); }
    void TearDown() override { platform::debug::ResetUdpSender(); }

    const std::vector<std::string> kStart = {"*** APPLICATION Launched on ", "127.0.0.1", "***\n"};

    platform::debug::CaptureSink debugger;
    Receiver receiver;
    LDebugOutput log;
};

TEST_F(UdpLogTest, TheFirstPieceIsPrecededByTheThreeStartDatagrams)
{
    log.SetUdpTarget("127.0.0.1", receiver.Port());
    log.Narrow() << "hello " << 1 << std::endl;
    EXPECT_EQ(kStart, receiver.NextMany(3));
    EXPECT_EQ("hello 1\n", receiver.Next());
    log.Wide() << QL::WString(u"Grüße") << std::endl;
    EXPECT_EQ("Grüße\n", receiver.Next());
    EXPECT_EQ("127.0.0.1", platform::debug::UdpTargetAddress());
    EXPECT_TRUE(debugger.Take().empty());
}

TEST_F(UdpLogTest, AnEmptyFlushSetsTheSenderUpButSendsNoDatagram)
{
    log.SetUdpTarget("127.0.0.1", receiver.Port());
    log.Narrow() << std::flush;
    log.Narrow() << "marker" << std::flush;
    EXPECT_EQ(kStart, receiver.NextMany(3));
    EXPECT_EQ("marker", receiver.Next());  // no empty datagram before it
}

TEST_F(UdpLogTest, EachPieceIsOneDatagram)
{
    log.SetUdpTarget("127.0.0.1", receiver.Port());
    log.Narrow() << std::string(2500, 'u') << std::flush;
    receiver.NextMany(3);
    EXPECT_EQ(std::string(1023, 'u'), receiver.Next());
    EXPECT_EQ(std::string(1023, 'u'), receiver.Next());
    EXPECT_EQ(std::string(454, 'u'), receiver.Next());
}

TEST_F(UdpLogTest, TheTargetIsChosenOnceAndNeverMoves)
{
    Receiver other;
    log.SetUdpTarget("127.0.0.1", receiver.Port());
    log.Narrow() << "first" << std::endl;
    log.SetUdpTarget("localhost", other.Port());
    log.Narrow() << "second" << std::endl;
    receiver.NextMany(3);
    EXPECT_EQ("first\n", receiver.Next());
    EXPECT_EQ("second\n", receiver.Next());
    EXPECT_EQ("<nothing>", other.Next(false));
}

TEST_F(UdpLogTest, APortOfZeroOrLessKeepsTheDebugger)
{
    log.SetUdpTarget("127.0.0.1", 0);
    log.Narrow() << "local" << std::endl;
    EXPECT_EQ(1u, debugger.Take().size());
    EXPECT_EQ("<nothing>", receiver.Next(false));
    EXPECT_TRUE(platform::debug::UdpTargetAddress().empty());  // never set up
}

TEST(UdpTarget, FallsBackToThisComputerThenToTheLoopbackAddress)
{
    const std::map<std::string, std::string> known = {{"loghost", "10.1.2.3"}, {"thisbox", "192.168.7.9"}};
    const platform::debug::Resolver resolve = [&](const std::string& name, std::string& address) {
        const auto found = known.find(name);
        if (found == known.end())
            return false;
        address = found->second;
        return true;
    };
    using platform::debug::ChooseUdpTarget;
    EXPECT_EQ("10.1.2.3", ChooseUdpTarget("loghost", "thisbox", resolve));
    EXPECT_EQ("192.168.7.9", ChooseUdpTarget("nosuchhost", "thisbox", resolve));
    EXPECT_EQ("192.168.7.9", ChooseUdpTarget(nullptr, "thisbox", resolve));
    EXPECT_EQ("127.0.0.1", ChooseUdpTarget("nosuchhost", "unknownbox", resolve));
    EXPECT_EQ("127.0.0.1", ChooseUdpTarget(nullptr, "", resolve));
}

} // namespace
