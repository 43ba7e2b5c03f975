#pragma once
// The windowed half of the framework application: the main window with its
// style from the skin's size limits, its placement kept in the profile and
// brought back inside the desktop, further root windows (modeless and modal),
// the exit request (asked of the program, then the windows closed and the
// loop ended), the settings library, the hand-over of a second instance's
// command line, and the program's folders and version texts.
//
// LApplicationBase<LApplication> is what a program's application class
// derives from; the work is done here, in LApplicationBaseImpl.
#include <ql/FrameworkApp.h>
#include <ql/IniFileManager.h>
#include <ql/OSWindow.h>

#include <platform/instance/SingleInstance.h>

#include <cstdint>

namespace QL {

class LMFCFrameworkAppBase;

class LApplicationBaseImpl : public LFrameworkApp
{
public:
    // Window styles, numbered as the system's.
    static constexpr uint32_t WS_POPUP = 0x80000000, WS_CAPTION = 0x00C00000, WS_SYSMENU = 0x00080000,
                              WS_THICKFRAME = 0x00040000, WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000;

    LApplicationBaseImpl(const RCPtr<LControlFactory>& factory, const ConstRCPtr<LStringTable>& frameworkTable,
                         const WString& commandLine);

    // "NID_APP_EXIT_REQ": refused unless CanExit; otherwise the exit flag,
    // every window but the main one asked to close, then the main window
    // closed and the loop told to end.
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    virtual bool CanExit() = 0;
    virtual int32_t GetRendererType() const = 0;

    // The main window for the renderer kind: its style from the main
    // control's layout, its size and place from the layout, then the saved
    // placement. E_FAIL when no window can be made; a skin without the main
    // control raises "Invalid Control Name".
    virtual QLRESULT CreateMainWindow(int32_t rendererType);
    // The saved placement (when valid), restored from a minimised state,
    // then kept inside the desktop.
    void RestoreWindowPlacement();
    // The main window's style from its layout's size limits.
    static uint32_t MainWindowStyle(const LLayoutDescriptor& layout);
    // A window rectangle moved and cut to lie inside the desktop.
    static RectL KeepInside(const RectL& window, const RectL& desktop);

    // A further root window showing `control`: its index, or E_FAIL.
    int32_t CreateRootWindow(const RCPtr<LControl>& control, bool modeless, bool systemMenu, bool minimizeBox,
                             bool maximizeBox, const WString& controlName);
    int32_t OpenWindow(const RCPtr<LControl>& control, bool systemMenu, bool minimizeBox, bool maximizeBox);
    // The window's modal loop; E_FAIL when it cannot be made.
    int32_t RunModalWindow(const RCPtr<LControl>& control, bool systemMenu);

    // The main window's OS window; null before it exists and after it closed.
    OSWindow* GetMainOSWindow() const;
    // Closes the main window if it is still open (the end of the program).
    void CloseMainWindow();

    // Registrations, then the exit request's registration.
    QLRESULT RunApplicationStartup() override;
    QLRESULT RunApplicationShutdown() override;
    // Each idle pass also takes what a second instance handed over.
    bool OnIdle(int32_t count) override;
    // Where a second instance knocks (the application object's); null: none.
    void SetSingleInstance(platform::instance::SingleInstance* instance) noexcept { m_instance = instance; }
    // Carries out what a second instance handed over: the main window comes
    // to the front; a command line goes to it as WM_COPYDATA (id 1125).
    void DeliverHandover(const platform::instance::Message& message);

    IIniFileManager* GetIniFileManager() override { return m_iniManager.Get(); }
    WString GetFolder(int32_t folderId) const override;
    WString GetCompanyName() const;
    WString GetProductName() const;
    WString GetProductVersion() const;
    WString GetApplicationTitle() const { return GetProductName(); }

protected:
    ~LApplicationBaseImpl() override;

private:
    RCPtr<LIniFileManager> m_iniManager;
    RCPtr<LRootWindow> m_mainRoot;
    platform::instance::SingleInstance* m_instance = nullptr;
};

template <class LApplication>
class LApplicationBase : public LApplicationBaseImpl
{
public:
    using LApplicationBaseImpl::LApplicationBaseImpl;

protected:
    ~LApplicationBase() override = default;
};

} // namespace QL
