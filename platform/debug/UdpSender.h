#pragma once
// The UDP sender of the debug log: one per process, shared by both streams.
// The target is chosen on the first send and never moves afterwards; each
// later piece of text is one datagram.
#include <functional>
#include <string>

namespace platform::debug {

// The first datagrams of a run, with the target's dotted address between them.
inline constexpr const char* kLaunchedText = "*** APPLICATION Launched on ";
inline constexpr const char* kLaunchedEnd = "***\n";
inline constexpr const char* kLoopbackAddress = "127.0.0.1";

// Sets the sender up on first use (target, socket, the three start datagrams),
// then sends `text` (up to its NUL, without it) as one datagram when it is not
// empty. `host` may be null. Failures lose the text; nothing is reported.
void SendUdp(const char* host, int port, const char* text);

// The dotted address the sender chose; empty before it was set up.
std::string UdpTargetAddress();

// Closes the socket and forgets the target, so that the next send sets the
// sender up again. For tests that each need their own receiver.
void ResetUdpSender();

// Resolves a name to the dotted text of its first IPv4 address.
using Resolver = std::function<bool(const std::string& name, std::string& address)>;

// The target rule: the host's first address when given and resolvable, else
// the first address of this computer's name, else "127.0.0.1".
std::string ChooseUdpTarget(const char* host, const std::string& computerName, const Resolver& resolve);

} // namespace platform::debug
