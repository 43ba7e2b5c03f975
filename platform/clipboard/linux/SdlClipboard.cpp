// The desktop's clipboard through SDL2: on X11 the CLIPBOARD selection with
// UTF-8 text. SDL owns the selection on a window of its own and answers other
// programs' requests while the window system pumps its events.
//
// SDL reports no sequence number, so this backend keeps its own: it moves on
// each of our changes, and whenever the text on the desktop is no longer the
// one this process put there (another program copied), which is asked of the
// desktop each time the count is read while we own the clipboard. While we do
// not own it, every read counts as a change: the desktop is read again.
#include <platform/clipboard/Clipboard.h>

#include <SDL.h>

#include <optional>

namespace platform::clipboard {

namespace {

class SdlClipboard final : public IClipboard
{
public:

    uint32_t GetChangeCount() override
    {
        if (!m_ours) {
            ++m_changes;
            return m_changes;
        }
        if (!Ready())
            return m_changes;
        if (ReadDesktop().value_or(std::string()) != *m_ours) {
            m_ours.reset();
            m_marker = false;
            ++m_changes;
        }
        return m_changes;
    }

    bool HasText() override { return Ready() && !HasMarker() && SDL_HasClipboardText() == SDL_TRUE; }

    bool GetText(std::string& utf8) override
    {
        if (!Ready() || HasMarker())
            return false;
        std::optional<std::string> text = ReadDesktop();
        if (!text)
            return false;
        utf8 = std::move(*text);
        return true;
    }

    bool SetText(const std::string& utf8) override { return Take(utf8, false); }

    // The empty text is what other programs get: nothing to paste.
    bool SetMarker() override { return Take(std::string(), true); }

    bool HasMarker() override
    {
        GetChangeCount();
        return m_marker;
    }

private:
    bool Ready()
    {
        if (!m_triedInit) {
            m_triedInit = true;
            m_ready = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        }
        return m_ready;
    }

    std::optional<std::string> ReadDesktop()
    {
        char* text = SDL_GetClipboardText();
        if (text == nullptr)
            return std::nullopt;
        std::string copy(text);
        SDL_free(text);
        return copy;
    }

    bool Take(const std::string& utf8, bool marker)
    {
        if (!Ready() || SDL_SetClipboardText(utf8.c_str()) != 0)
            return false;
        m_ours = utf8;
        m_marker = marker;
        ++m_changes;
        return true;
    }

    bool m_triedInit = false;
    bool m_ready = false;
    std::optional<std::string> m_ours;  // what we put there, while it is still there
    bool m_marker = false;
    uint32_t m_changes = 1;
};

} // namespace

IClipboard& SystemClipboard()
{
    static SdlClipboard clipboard;
    return clipboard;
}

} // namespace platform::clipboard
