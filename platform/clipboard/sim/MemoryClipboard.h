#pragma once
// In-memory twin of the clipboard service: one process's view of a desktop
// clipboard that tests fill "from another program", with a count of the
// reads so that a test can tell whether the desktop was asked at all.
#include <platform/clipboard/Clipboard.h>

#include <optional>
#include <string>

namespace platform::clipboard {

class MemoryClipboard final : public IClipboard
{
public:
    uint32_t GetChangeCount() override { return m_changes; }
    bool HasText() override { return m_text.has_value(); }
    bool GetText(std::string& utf8) override
    {
        ++m_reads;
        if (m_refuse || !m_text)
            return false;
        utf8 = *m_text;
        return true;
    }
    bool SetText(const std::string& utf8) override
    {
        if (m_refuse)
            return false;
        m_text = utf8;
        m_marker = false;
        ++m_changes;
        return true;
    }
    bool SetMarker() override
    {
        if (m_refuse)
            return false;
        m_text.reset();
        m_marker = true;
        ++m_changes;
        return true;
    }
    bool HasMarker() override { return m_marker; }

    // Another program copied these bytes (not checked: any bytes at all).
    void OtherProgramCopies(const std::string& bytes)
    {
        m_text = bytes;
        m_marker = false;
        ++m_changes;
    }
    // Another program took the clipboard with nothing as text.
    void OtherProgramClears()
    {
        m_text.reset();
        m_marker = false;
        ++m_changes;
    }
    // The clipboard cannot be opened: every read and change fails.
    void SetRefusing(bool refuse) { m_refuse = refuse; }
    // What another program would paste now, if anything.
    const std::optional<std::string>& Text() const { return m_text; }
    int Reads() const { return m_reads; }

private:
    std::optional<std::string> m_text;
    bool m_marker = false;
    bool m_refuse = false;
    uint32_t m_changes = 1;
    int m_reads = 0;
};

} // namespace platform::clipboard
