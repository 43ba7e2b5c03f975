#pragma once
// The application's clipboard. It turns the edit requests posted to the
// "application" notification center ("NID_EDIT_CUT_REQ", "..._COPY_...",
// "..._PASTE_...", "..._DELETE_...") into edit commands for the control that
// has the keyboard focus in the active root window, and it moves contents
// between the framework and the desktop's clipboard: text goes out as UTF-8
// for any program to paste, any other object stays inside the process with
// only a marker of ours on the desktop.
//
// Text read back from the desktop is another program's bytes: it is decoded
// as checked UTF-8 (anything ill-formed becomes U+FFFD), never trusted.
//
// Threads: the user-interface thread only. The busy flag guards against a
// change of contents re-entering while one is under way.
#include <ql/NotificationClient.h>
#include <ql/NotificationDistributor.h>
#include <ql/NotificationHandler.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/StringT.h>

#include <cstdint>
#include <functional>

namespace QL {

class LControl;
class LRootWindow;

class LClipboard : public LNotificationClient
{
public:
    // Edit commands passed to controls.
    enum EditCommand : int32_t { kEditDelete = 0, kEditCut = 1, kEditCopy = 2, kEditPaste = 3 };
    // Where edit commands go: the active root window (null: none).
    using ActiveRootWindowSource = std::function<RCPtr<LRootWindow>()>;

    explicit LClipboard(ActiveRootWindowSource activeRootWindow);

    // Registers the four edit requests with the "application" notification
    // center. A failed registration throws the framework's Failed Result
    // exception naming its line; a runtime error inside gives E_FAIL.
    QLRESULT Initialize();
    // The same with a given distributor (tests, other centers).
    QLRESULT Initialize(const RCPtr<LNotificationDistributor>& center);
    bool IsInitialized() const noexcept { return m_initialized; }

    // Whether the focus control's edit target is editable and can perform
    // the command; false without an active root window or focus control.
    bool CanPerformEdit(int32_t command) const;
    // Hands the command to the focus control's edit target when it can.
    void DispatchEdit(int32_t command);

    // What the clipboard holds: this process's own object while the desktop
    // has not changed (or holds our marker), else the desktop's text as a
    // new text wrapper, or null when it holds no text.
    RCPtr<LRefCountedObject> GetContents();
    // Puts the object on the clipboard: text (a text wrapper) as text for
    // every program, anything else as our marker. Null only forgets the
    // contents. S_FALSE when re-entered, E_FAIL when the desktop refused
    // (the contents field holds the object anyway).
    QLRESULT SetContents(const RCPtr<LRefCountedObject>& object);
    // The contents as text: false when they are not text.
    bool GetText(WString& text);
    QLRESULT SetText(const WString& text);

    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    QLRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                       const char16_t* idText) override;

    // The running application's clipboard (the framework application
    // installs its own; a test may install one); null when none.
    static RCPtr<LClipboard> GetApplicationClipboard();
    // Installs the clipboard and returns the previous one.
    static RCPtr<LClipboard> SetApplicationClipboard(const RCPtr<LClipboard>& clipboard);

    // Wide text from the desktop's bytes, checked; and the desktop's UTF-8
    // for wide text (an unpaired surrogate becomes U+FFFD).
    static WString TextFromDesktop(const std::string& bytes);
    static std::string TextForDesktop(const WString& text);

protected:
    ~LClipboard() override;

private:
    // The handler of one edit request: dispatches its command, reports it handled.
    template <int32_t Command>
    int32_t OnEditRequest(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
    {
        DispatchEdit(Command);
        return 1;
    }
    RCPtr<LControl> EditTarget() const;

    RCPtr<LNotificationHandler<LClipboard>> m_handler;
    uint32_t m_lastSequence = 0;
    RCPtr<LRefCountedObject> m_contents;
    bool m_initialized = false;
    bool m_busy = false;
    ActiveRootWindowSource m_activeRootWindow;
};

} // namespace QL
