#pragma once
// The program's application object: one global per program, built before
// main. It owns the start-up order and the way out:
//   InitApplication  the splash, the control factory, the skins and string
//                    tables from the program's resources, one instance only
//                    (a second start hands its command line over and ends);
//   InitInstance     the debug-console option, the profile's key;
//   Run              the program's application object, its start-up (a quiet
//                    result ends at once), the main window with its control
//                    tree, the message loop, the shutdown.
// Every exception on the way ends in the start-up error box, the shutdown
// steps and exit code -1; nothing reaches std::terminate.
//
// UI thread only (the splash screen has a thread of its own).
#include <ql/ApplicationBase.h>
#include <ql/ControlFactory.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/SplashScreen.h>
#include <ql/StringT.h>
#include <ql/StringTable.h>

#include <platform/instance/SingleInstance.h>

#include <chrono>
#include <cstdint>
#include <memory>

namespace QL {

class LMFCFrameworkAppBase
{
public:
    // Exit codes: a failed start (a second instance included), and every
    // other end.
    static constexpr int kExitFailed = -1;
    static constexpr int kExitNormal = 1;

    LMFCFrameworkAppBase();
    virtual ~LMFCFrameworkAppBase();
    LMFCFrameworkAppBase(const LMFCFrameworkAppBase&) = delete;
    LMFCFrameworkAppBase& operator=(const LMFCFrameworkAppBase&) = delete;

    // The entry function's body: the program's command line (its arguments
    // after the program's name) and the locale id (-1: the user's); the
    // process's exit code.
    int WinMain(const WString& commandLine, int32_t localeId = -1);

    virtual bool InitApplication();
    virtual bool InitInstance();
    virtual int Run();
    virtual int ExitInstance() { return kExitNormal; }

    // A result of the program's start-up that ends it without an error.
    static bool IsQuietResult(QLRESULT result);

    // 0 the program's folder, 1 "::" (its own resources), 2 the shared and
    // 3 the user's application data (company and product below, each level
    // made), 4 the user's documents; no trailing separator; empty when the
    // system folder is unknown. Any other id raises "Unknown Path ID.".
    WString GetFolder(int32_t folderId) const;
    WString GetCompanyName() const;
    WString GetProductName() const;
    WString GetProductVersion() const;

    virtual WString GetSplashImagePath() const;
    virtual void ShowSplash();
    virtual void CloseSplash();
    LSplashScreen* GetSplashScreen() const noexcept { return m_splash.get(); }

    // The framework table's "STARTUP_ERROR" box (its defaults without one).
    void ShowStartupErrorBox();

    const WString& GetCommandLine() const noexcept { return m_commandLine; }
    int32_t GetLocaleID() const noexcept { return m_localeId; }
    bool IsFirstInstance() const noexcept { return m_isFirstInstance; }
    const RCPtr<LControlFactory>& GetControlFactory() const noexcept { return m_factory; }
    const WString& GetRegistryKey() const noexcept { return m_registryKey; }

    // The application object of the running program (null outside Run).
    static LMFCFrameworkAppBase* GetInstance();

protected:
    // Where the skins and string tables are read from: the program's own
    // resources ("::").
    virtual WString GetSkinBasePath() const { return GetFolder(1); }
    // The program's own parts.
    virtual WString GetApplicationName() const = 0;
    virtual RCPtr<LApplicationBaseImpl> CreateApplication(const RCPtr<LControlFactory>& factory,
                                                          const ConstRCPtr<LStringTable>& frameworkTable,
                                                          const WString& commandLine) = 0;
    // How long a second start waits for the running one to take its command
    // line (it may still be looking for the device, with no window yet).
    virtual std::chrono::milliseconds GetHandOverWait() const { return std::chrono::seconds(10); }

private:
    // The end of Run, also after a failure: the application's shutdown, the
    // application object let go, the splash gone.
    void Shutdown();
    // With the lock held by a running instance: hands the command line over
    // to it, waiting for its door; true when this start is to end, false when
    // the running one has ended meanwhile and this one holds the lock now.
    bool HandOverToRunningInstance();

    bool m_beforeInit = true;
    RCPtr<LControlFactory> m_factory;
    ConstRCPtr<LStringTable> m_frameworkTable;
    std::unique_ptr<LSplashScreen> m_splash;
    bool m_isFirstInstance = true;
    WString m_commandLine;
    int32_t m_localeId = -1;
    WString m_registryKey;
    WString m_applicationName;
    std::unique_ptr<platform::instance::SingleInstance> m_instance;
    RCPtr<LApplicationBaseImpl> m_application;
};

template <class LApplication>
class MFCFrameworkApp : public LMFCFrameworkAppBase
{
protected:
    WString GetApplicationName() const override { return LApplication::GetApplicationName(); }
    RCPtr<LApplicationBaseImpl> CreateApplication(const RCPtr<LControlFactory>& factory,
                                                  const ConstRCPtr<LStringTable>& frameworkTable,
                                                  const WString& commandLine) override
    {
        return RCPtr<LApplicationBaseImpl>(new LApplication(factory, frameworkTable, commandLine));
    }
};

} // namespace QL
