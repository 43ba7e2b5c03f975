#pragma once
// The first instance's side of the door: a listening socket and the knocks
// it is reading. Nothing here waits: each Poll reads what has come, within
// its budget of time and knocks, and leaves the rest for the next one, so
// that the window's thread that polls keeps painting whatever a knocker does.
#include <platform/instance/SingleInstance.h>

#include <chrono>
#include <string>
#include <vector>

namespace platform::instance {

class Door
{
public:
    // Takes the listening socket; `display` goes into every receipt.
    Door(int listener, std::string display);
    ~Door();
    Door(const Door&) = delete;
    Door& operator=(const Door&) = delete;

    std::vector<Message> Poll();

private:
    using Clock = std::chrono::steady_clock;
    struct Knock
    {
        int fd = -1;
        Clock::time_point deadline;
        std::string bytes;  // of a message not yet whole
        std::vector<Message> messages;
        bool complete = false;
    };

    void Accept();
    // Reads what has come, until `budgetEnd`; false when the knock is to be
    // dropped.
    static bool Read(Knock& knock, Clock::time_point budgetEnd);
    static bool TakeMessages(Knock& knock);
    void Answer(const Knock& knock) const;

    int m_listener;
    std::string m_display;
    std::vector<Knock> m_knocks;
};

} // namespace platform::instance
