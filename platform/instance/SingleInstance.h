#pragma once
// Single-instance service of the platform layer: the named mutex and the
// WM_COPYDATA hand-over of a program that must run once per user (on any
// display: the device it drives is one).
//
// Contract:
// - Claim takes the program's lock: a file "<name>.lock" in the user's
//   runtime folder ($XDG_RUNTIME_DIR, else a private folder of the user's own
//   under /tmp, mode 0700, refused when anyone else owns it or may write to
//   it). The lock lasts as long as the process (it is never stale: the
//   system drops it when the process ends, however it ends); its file holds
//   the holder's process id. When the lock cannot be taken safely (no safe
//   folder; a link, a folder, a pipe, another user's file or a file with
//   further names at the lock's path) the object is refused (IsRefused, with
//   the reason): a start must not go on without knowing it is alone.
// - The first instance opens its door (Listen) once it has a window to bring
//   to the front, naming the display that window is on: a Unix-domain socket
//   "<name>.sock" beside the lock. It closes the door (Close) once it takes
//   no more knocks, before it ends.
// - A second instance knocks (HandOver): an activation, then, when its
//   command line is not empty, the command line as UTF-8 with its final zero
//   under the id 1125; then it waits for the first one's receipt, which names
//   the first one's display. Only a receipt makes a hand-over. It knocks only
//   at a socket of its own user (no link) and only a process of its user.
// - WaitForHolder: a second start never runs beside a live holder. It knocks
//   until a knock is received, or takes the lock once the holder has ended;
//   it gives up after the time it is given, and ends early when told to.
// - The first instance takes what came (Poll) without waiting: each call
//   spends at most kPollBudgetMs and takes at most kKnocksPerPoll knocks. A
//   knock is taken whole or not at all: only from a process of the same
//   user, at most kMaxMessagesPerKnock messages of at most kMaxText bytes
//   each, complete (the sender has shut its side) within kKnockMs of its
//   connection. A slower knock, a larger one or a malformed one is dropped
//   unanswered; at most kMaxOpenKnocks are read at a time, later ones wait
//   in the socket's queue.
// - Every descriptor is close-on-exec, so a program started later (the MIDI
//   updater, a file chooser) holds neither the lock nor the door.
//
// Threads: one object is used on one thread.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::instance {

inline constexpr uint32_t kActivate = 1;
inline constexpr uint32_t kCommandLine = 1125;
inline constexpr uint32_t kMaxText = 64 * 1024;

inline constexpr int kPollBudgetMs = 4;
inline constexpr int kKnocksPerPoll = 2;
inline constexpr int kMaxMessagesPerKnock = 2;
inline constexpr int kKnockMs = 1000;
inline constexpr int kMaxOpenKnocks = 8;

struct Message
{
    uint32_t id = 0;      // kActivate or kCommandLine
    std::string text;     // the command line (UTF-8, without its final zero)
    bool operator==(const Message&) const = default;
};

// The first instance as its receipt describes it.
struct Holder
{
    pid_t pid = 0;
    std::string display;
};

// How a second start waits for the first one.
struct Waiting
{
    std::chrono::milliseconds limit{10000};
    // Told once, when the first knock finds no open door, with the holder's
    // process id (0 when unknown).
    std::function<void(pid_t holder)> started;
    // Asked between knocks; true ends the wait.
    std::function<bool()> stop;
};

enum class WaitOutcome
{
    HandedOver,  // the first one took the knock
    Claimed,     // the first one has ended: this one holds the lock now
    NoAnswer,    // the first one runs on but took no knock in time
    Stopped,     // `stop` ended the wait
};

class Door;

class SingleInstance
{
public:
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // The lock for `name` (made a file name: '/' and NUL are replaced);
    // `error` says why the object is refused.
    static std::unique_ptr<SingleInstance> Claim(const std::string& name, std::string* error = nullptr);

    bool IsRefused() const noexcept { return m_lock < 0; }
    bool IsFirst() const noexcept { return m_first && m_lock >= 0; }
    // First instance: opens the door; false when it cannot.
    bool Listen(const std::string& display = std::string());
    bool IsListening() const noexcept { return m_door != nullptr; }
    // First instance: what second instances handed over since the last call.
    std::vector<Message> Poll();
    // First instance: closes the door; knocks not yet taken stay unanswered.
    void Close();
    // Second instance: one knock at the first one's door; false when nobody
    // took it. `holder` is filled from the receipt.
    bool HandOver(const std::string& commandLine, Holder* holder = nullptr);
    WaitOutcome WaitForHolder(const std::string& commandLine, const Waiting& waiting, Holder* holder = nullptr);
    // The process id the lock's file names (0 when it names none).
    pid_t GetHolderId() const;

    const std::string& GetFolder() const noexcept { return m_folder; }

private:
    SingleInstance() = default;
    bool TryLock();

    std::string m_folder;
    std::string m_lockPath;
    std::string m_socketPath;
    int m_lock = -1;
    std::unique_ptr<Door> m_door;
    bool m_first = false;
};

// The folder the lock and the door live in, made when needed; empty (with
// `error` set) when none is safe to use.
std::string RuntimeFolder(std::string* error = nullptr);

} // namespace platform::instance
