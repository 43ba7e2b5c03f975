#pragma once
// Test twin of the file-chooser service: keeps every request and answers at
// once, with the queued answers first and then a cancel.
#include <platform/filechooser/FileChooser.h>

#include <deque>
#include <mutex>
#include <vector>

namespace platform::filechooser {

class RecordingFileChooser final : public IFileChooser
{
public:
    Answer ChooseFileToOpen(const Request& request) override
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
        if (m_answers.empty())
            return Answer{Outcome::Cancelled, {}};
        Answer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

    void QueueAnswer(Answer answer)
    {
        std::lock_guard lock(m_mutex);
        m_answers.push_back(std::move(answer));
    }
    std::vector<Request> Requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
    std::deque<Answer> m_answers;
};

// Installs a chooser for a scope.
class ScopedFileChooser
{
public:
    explicit ScopedFileChooser(IFileChooser& chooser) : m_previous(SetFileChooser(&chooser)) {}
    ~ScopedFileChooser() { SetFileChooser(m_previous); }
    ScopedFileChooser(const ScopedFileChooser&) = delete;
    ScopedFileChooser& operator=(const ScopedFileChooser&) = delete;

private:
    IFileChooser* m_previous;
};

} // namespace platform::filechooser
