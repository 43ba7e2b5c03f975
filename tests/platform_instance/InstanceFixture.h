#pragma once
// A private runtime folder for the single-instance tests, raw knocks at a
// door in it, and a thread that keeps polling a first instance, as the
// window's thread does.
#include "TempFolder.h"

#include <platform/instance/SingleInstance.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace instance_test {

using platform::instance::Message;
using platform::instance::SingleInstance;

class InstanceTest : public ::testing::Test
{
protected:
    InstanceTest();
    ~InstanceTest() override;

    qltest::TempFolder runtime;

    // A connection to the door of "AppPrevent" (-1 when it cannot be made).
    int Connect() const;
    // Connects, sends the bytes and closes; false when a step fails.
    bool Knock(const std::string& bytes) const;
    static std::string Header(uint32_t id, uint32_t size);
    // An activation and a command line, as a second start sends them.
    static std::string WholeKnock(const std::string& commandLine);

private:
    std::string m_saved;
    bool m_had = false;
};

// Polls `first` on a thread of its own until destroyed, collecting what it
// takes and the most any one poll took.
class Poller
{
public:
    explicit Poller(SingleInstance& first);
    ~Poller();
    Poller(const Poller&) = delete;
    Poller& operator=(const Poller&) = delete;

    std::vector<Message> Taken();
    size_t MostInOnePoll();
    // Waits (generously) until `done` holds for what was taken.
    bool WaitFor(const std::function<bool(const std::vector<Message>&)>& done);

private:
    std::mutex m_mutex;
    std::vector<Message> m_taken;
    size_t m_most = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Waits (generously) for `done`, checking every few milliseconds.
bool Eventually(const std::function<bool()>& done, int timeoutMs = 20000);

} // namespace instance_test
