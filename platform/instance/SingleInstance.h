#pragma once
// Single-instance service of the platform layer: the named mutex and the
// WM_COPYDATA hand-over of a program that must run once per user.
//
// Contract:
// - Claim takes the program's lock: a file "<name>.lock" in the user's
//   runtime folder ($XDG_RUNTIME_DIR, else a private folder of the user's own
//   under /tmp, mode 0700, refused when anyone else owns it or may write to
//   it). The lock lasts as long as the process (it is never stale: the
//   system drops it when the process ends, however it ends).
// - The first instance opens its door (Listen) once it has a window to bring
//   to the front: a Unix-domain socket "<name>.sock" beside the lock. Until
//   then a second start finds nobody and runs as a first one would.
// - A second instance knocks (HandOver): an activation, then, when its
//   command line is not empty, the command line as UTF-8 with its final zero
//   under the id 1125. It sends nothing else and does not wait for an answer.
// - The first instance takes what came (Poll) without waiting for a knock:
//   only from a process of the same user, each text bounded by its length
//   and at most kMaxText bytes.
// - Every descriptor is close-on-exec, so a program started later (the MIDI
//   updater, a file chooser) holds neither the lock nor the door.
//
// Threads: one object is used on one thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::instance {

inline constexpr uint32_t kActivate = 1;
inline constexpr uint32_t kCommandLine = 1125;
inline constexpr uint32_t kMaxText = 64 * 1024;

struct Message
{
    uint32_t id = 0;      // kActivate or kCommandLine
    std::string text;     // the command line (UTF-8, without its final zero)
    bool operator==(const Message&) const = default;
};

class SingleInstance
{
public:
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // The lock for `name` (made a file name: '/' and NUL are replaced);
    // `error` says why there is no runtime folder (the object then reports
    // a first instance that cannot be reached).
    static std::unique_ptr<SingleInstance> Claim(const std::string& name, std::string* error = nullptr);

    bool IsFirst() const noexcept { return m_first; }
    // First instance: opens the door; false when it cannot.
    bool Listen();
    bool IsListening() const noexcept { return m_listener >= 0; }
    // First instance: what second instances handed over since the last call.
    std::vector<Message> Poll();
    // Second instance: knocks at the first one's door; false when nobody
    // listens there.
    bool HandOver(const std::string& commandLine);

    const std::string& GetFolder() const noexcept { return m_folder; }

private:
    SingleInstance() = default;
    void ReadFrom(int connection, std::vector<Message>& messages);

    std::string m_folder;
    std::string m_lockPath;
    std::string m_socketPath;
    int m_lock = -1;
    int m_listener = -1;
    bool m_first = true;
};

// The folder the lock and the door live in, made when needed; empty (with
// `error` set) when none is safe to use.
std::string RuntimeFolder(std::string* error = nullptr);

} // namespace platform::instance
