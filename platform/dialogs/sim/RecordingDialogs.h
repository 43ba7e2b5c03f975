#pragma once
// Test twin of the dialogs service: keeps every box and answers at once,
// with the queued answers first and then the default button.
#include <platform/dialogs/Dialogs.h>

#include <deque>
#include <mutex>
#include <vector>

namespace platform::dialogs {

class RecordingDialogs final : public IDialogs
{
public:
    struct Box
    {
        void* owner = nullptr;
        std::string text;
        std::string caption;
        uint32_t flags = 0;
    };

    int MessageBox(void* owner, const std::string& text, const std::string& caption, uint32_t flags) override
    {
        std::lock_guard lock(m_mutex);
        m_boxes.push_back(Box{owner, text, caption, flags});
        if (!m_answers.empty()) {
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        return DefaultAnswer(flags);
    }

    void QueueAnswer(int answer)
    {
        std::lock_guard lock(m_mutex);
        m_answers.push_back(answer);
    }
    std::vector<Box> Boxes() const
    {
        std::lock_guard lock(m_mutex);
        return m_boxes;
    }
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_boxes.clear();
        m_answers.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Box> m_boxes;
    std::deque<int> m_answers;
};

// Installs a recorder for a scope.
class ScopedRecordingDialogs
{
public:
    ScopedRecordingDialogs() : m_previous(SetDialogs(&recorder)) {}
    ~ScopedRecordingDialogs() { SetDialogs(m_previous); }
    ScopedRecordingDialogs(const ScopedRecordingDialogs&) = delete;
    ScopedRecordingDialogs& operator=(const ScopedRecordingDialogs&) = delete;

    RecordingDialogs recorder;

private:
    IDialogs* m_previous;
};

} // namespace platform::dialogs
