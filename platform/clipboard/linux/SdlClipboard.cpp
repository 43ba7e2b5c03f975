// The desktop's clipboard on X11: the CLIPBOARD selection with UTF-8 text.
// Our own text goes out through SDL2, which owns the selection on a window of
// its own and answers other programs' requests while the window system pumps
// its events. Other programs' text comes in through Xlib (X11Selection): SDL
// takes no text that arrives in pieces, gives up on an owner slower than a
// second and then takes the clipboard itself, losing the other program's text.
//
// SDL reports no sequence number, so this backend keeps its own: it moves on
// each of our changes, and when the selection's owner is no longer the window
// SDL took it with (another program copied), which is asked of the display
// each time the count is read while we own the clipboard. While we do not own
// it, every read counts as a change: the desktop is read again.
#include <platform/clipboard/Clipboard.h>
#include <platform/clipboard/linux/X11Selection.h>

#include <SDL.h>

#include <optional>

namespace platform::clipboard {

namespace {

// How long an owner may take over each step of a transfer, and over all of
// it: far more than the largest text takes from a working owner.
constexpr std::chrono::seconds kOwnerPatience{5};
constexpr std::chrono::seconds kTransferBound{30};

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
        if (m_selection.Owner() != m_ownWindow) {
            m_ours.reset();
            m_marker = false;
            ++m_changes;
        }
        return m_changes;
    }

    bool HasText() override
    {
        if (!Ready() || HasMarker())
            return false;
        return m_ours ? !m_ours->empty() : m_selection.OffersText();
    }

    bool GetText(std::string& utf8) override
    {
        if (!Ready() || HasMarker())
            return false;
        // Our own text is not asked of the display: SDL answers for it only
        // while the message loop runs, and this call holds the loop up.
        if (m_ours) {
            utf8 = *m_ours;
            return true;
        }
        std::optional<std::string> text = m_selection.ReadText();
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
            m_ready = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && m_selection.Ready();
        }
        return m_ready;
    }

    bool Take(const std::string& utf8, bool marker)
    {
        if (!Ready() || SDL_SetClipboardText(utf8.c_str()) != 0)
            return false;
        // SDL leaves its claim on the selection in its connection's buffer;
        // asking SDL about the clipboard sends it (a round trip answered from
        // our own text), and then SDL's window is the owner to watch.
        SDL_HasClipboardText();
        m_ownWindow = m_selection.Owner();
        m_ours = utf8;
        m_marker = marker;
        ++m_changes;
        return true;
    }

    X11Selection m_selection{kOwnerPatience, kTransferBound};
    bool m_triedInit = false;
    bool m_ready = false;
    uint64_t m_ownWindow = 0;           // the owner while we own the clipboard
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
