#include <ql/Bitmap.h>
#include <ql/DebugConsoleOption.h>
#include <ql/DebugOutput.h>
#include <ql/Exception.h>
#include <ql/Globals.h>
#include <ql/MFCFrameworkApp.h>
#include <ql/QLFile.h>
#include <ql/RootWindow.h>
#include <ql/Version.h>

#include <platform/dialogs/Dialogs.h>
#include <platform/endsignal/EndSignal.h>
#include <platform/version/VersionInfo.h>
#include <platform/window/WindowSystem.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>

namespace QL {

namespace {

std::atomic<LMFCFrameworkAppBase*> g_instance{nullptr};

constexpr uint32_t kQuietResults[] = {0x8000A000u, 0x8000A001u, 0x8000A002u, 0x8000A003u, 0x8000A010u, 0x8000A020u};

constexpr char kStartupErrorText[] = "The application encountered problems during startup and will now close.";
constexpr char kStartupErrorCaption[] = "Error";

const char* File0 = "Application\\MFCFrameworkApp";

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The user's configuration folder: XDG_CONFIG_HOME when it is an absolute
// path (a relative one is invalid and ignored), else ~/.config; empty
// without either.
std::string ConfigFolder()
{
    const std::string config = Environment("XDG_CONFIG_HOME");
    if (!config.empty() && config[0] == '/')
        return config;
    const std::string home = Environment("HOME");
    return home.empty() ? std::string() : home + "/.config";
}

// The value of one line of user-dirs.dirs as xdg-user-dirs writes it:
// KEY="$HOME/path" or KEY="/path", with \ escaping the next character. Empty
// when the line is not that key or the value is no absolute UTF-8 path.
std::string UserDirValue(const std::string& line, const std::string& key, const std::string& home)
{
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, key.size() + 2, key + "=\"") != 0)
        return std::string();
    at += key.size() + 2;
    std::string value;
    bool closed = false;
    for (; at < line.size(); ++at) {
        if (line[at] == '\\' && at + 1 < line.size()) {
            value += line[++at];
        } else if (line[at] == '"') {
            closed = true;
            break;
        } else {
            value += line[at];
        }
    }
    if (!closed)
        return std::string();
    // "$HOME" alone or followed by a slash; "$HOMEX" is no home folder.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
        if (home.empty())
            return std::string();
        value = home + value.substr(5);
    }
    while (value.size() > 1 && value.back() == '/')
        value.pop_back();
    // A name the folder's text cannot hold whole (a NUL, bytes that are not
    // UTF-8) would be cut into another folder's name: not used.
    WString whole;
    if (value.find('\0') != std::string::npos ||
        whole.AssignUTF8(value.data(), static_cast<int32_t>(value.size())) != S_OK)
        return std::string();
    return !value.empty() && value[0] == '/' ? value : std::string();
}

// The user's documents: XDG_DOCUMENTS_DIR of the user's folder list, else
// ~/Documents when it exists, else the home folder itself. Only looked up:
// a folder that is not there is not made, so every call answers the same.
std::string DocumentsFolder()
{
    const std::string home = Environment("HOME");
    const std::string config = ConfigFolder();
    if (!config.empty()) {
        std::ifstream list(config + "/user-dirs.dirs");
        std::string line;
        std::string documents;
        // The last assignment counts, as when the shell reads the file.
        while (std::getline(list, line))
            if (std::string value = UserDirValue(line, "XDG_DOCUMENTS_DIR", home); !value.empty())
                documents = std::move(value);
        if (!documents.empty())
            return documents;
    }
    if (home.empty())
        return std::string();
    return File::DirectoryExists(WString(std::string(home + "/Documents").c_str())) ? home + "/Documents" : home;
}

// A start that ends before its console can open still tells its user why,
// on stderr, under the program's own name.
void TellUser(const std::string& text)
{
    std::fprintf(stderr, "%s %s.\n", program_invocation_short_name, text.c_str());
    std::fflush(stderr);
}

std::string ProcessText(pid_t process)
{
    return process > 0 ? " (process " + std::to_string(process) + ")" : std::string();
}

// The display the main window is on, for a later start to name.
std::string WindowDisplay()
{
    const std::string x11 = Environment("DISPLAY");
    return x11.empty() ? Environment("WAYLAND_DISPLAY") : x11;
}

} // namespace

LMFCFrameworkAppBase::LMFCFrameworkAppBase() = default;

LMFCFrameworkAppBase::~LMFCFrameworkAppBase()
{
    LMFCFrameworkAppBase* self = this;
    g_instance.compare_exchange_strong(self, nullptr);
}

LMFCFrameworkAppBase* LMFCFrameworkAppBase::GetInstance()
{
    return g_instance.load();
}

bool LMFCFrameworkAppBase::IsQuietResult(QLRESULT result)
{
    for (const uint32_t quiet : kQuietResults)
        if (static_cast<uint32_t>(result) == quiet)
            return true;
    return false;
}

int LMFCFrameworkAppBase::WinMain(const WString& commandLine, int32_t localeId)
{
    Globals::Build();
    g_instance.store(this);
    m_commandLine = commandLine;
    m_localeId = localeId == -1 ? static_cast<int32_t>(platform::version::GetUserDefaultLangID()) : localeId;
    int result = kExitFailed;
    if (InitApplication()) {
        if (InitInstance()) {
            result = Run();
        } else {
            if (m_application)
                m_application->CloseMainWindow();
            result = ExitInstance();
        }
    }
    m_factory = nullptr;
    m_frameworkTable = nullptr;
    OSWindow::DeleteClosedWindows();
    return result;
}

bool LMFCFrameworkAppBase::InitApplication()
{
    try {
        m_beforeInit = false;
        ShowSplash();
        m_factory = RCPtr<LControlFactory>(new LControlFactory(GetProductName()));
        const QLRESULT loaded = m_factory->LoadSkinsAndStringTables(GetSkinBasePath(), m_localeId);
        if (loaded < 0)
            ThrowException(ExceptionKind::FailedResult, ResultToString(loaded), "InitApplication", File0, 161);
        m_frameworkTable = m_factory->GetFrameworkStringTable();
        m_applicationName = GetApplicationName();
        std::string why;
        m_instance = platform::instance::SingleInstance::Claim(ToUTF8String(m_applicationName) + "Prevent", &why);
        if (m_instance->IsRefused()) {
            // Without the lock nobody can tell whether another one runs: a
            // second updater on the one device is worse than no start.
            TellUser("does not start: it cannot tell whether it runs already (" + why + ")");
            CloseSplash();
            ShowStartupErrorBox();
            return false;
        }
        m_isFirstInstance = m_instance->IsFirst();
        if (!m_isFirstInstance && HandOverToRunningInstance())
            return false;
        return true;
    } catch (const std::exception& error) {
        LDebugOutput::Get().Narrow() << "MFCFrameworkApp: start-up failed: " << error.what() << std::endl;
    } catch (...) {
        LDebugOutput::Get().Narrow() << "MFCFrameworkApp: start-up failed" << std::endl;
    }
    CloseSplash();
    ShowStartupErrorBox();
    return false;
}

bool LMFCFrameworkAppBase::HandOverToRunningInstance()
{
    const std::chrono::milliseconds limit = GetHandOverWait();
    const std::string seconds = std::to_string((limit.count() + 999) / 1000) + " s";
    platform::instance::Waiting waiting;
    waiting.limit = limit;
    waiting.started = [&](pid_t holder) {
        TellUser("runs already" + ProcessText(holder) + " but takes no command line yet: waiting up to " + seconds +
                 " to hand this one over");
    };
    waiting.stop = [] { return platform::endsignal::Requested() != 0; };
    platform::instance::Holder holder;
    switch (m_instance->WaitForHolder(ToUTF8String(m_commandLine), waiting, &holder)) {
    case platform::instance::WaitOutcome::HandedOver:
        TellUser("runs already" + ProcessText(holder.pid) +
                 (holder.display.empty() ? std::string() : ", its window on display " + holder.display) +
                 "; the command line went to it");
        return true;
    case platform::instance::WaitOutcome::Claimed:
        m_isFirstInstance = true;
        LDebugOutput::Get().Narrow() << "MFCFrameworkApp: the running instance has ended; this one starts" << std::endl;
        return false;
    case platform::instance::WaitOutcome::NoAnswer:
        TellUser("runs already" + ProcessText(m_instance->GetHolderId()) + " but did not take the command line within " +
                 seconds + "; this start ends");
        return true;
    case platform::instance::WaitOutcome::Stopped:
        break;
    }
    return true;
}

bool LMFCFrameworkAppBase::InitInstance()
{
    ApplyDebugConsoleOption(ParseDebugConsoleOption(ToUTF8String(m_commandLine)), LDebugOutput::Get());
    m_registryKey = GetCompanyName();
    return true;
}

int LMFCFrameworkAppBase::Run()
{
    try {
        m_application = CreateApplication(m_factory, m_frameworkTable, m_commandLine);
        m_application->SetRegistryKey(m_registryKey);
        m_application->SetProfileName(m_applicationName);
        m_application->SetSingleInstance(m_instance.get());
        m_application->BeforeStartup(m_commandLine);
        const QLRESULT started = m_application->RunApplicationStartup();
        if (started < 0) {
            if (!IsQuietResult(started))
                ThrowException(ExceptionKind::FailedResult, ResultToString(started), "Run", File0, 368);
            // A quiet end: no window; the loop would end at once.
            CloseSplash();
            Shutdown();
            return kExitNormal;
        }
        m_application->AfterStartup(m_commandLine);
        if (const QLRESULT created = m_application->CreateMainWindow(m_application->GetRendererType()); created < 0)
            ThrowException(ExceptionKind::FailedResult, ResultToString(created), "Run", File0, 349);
        const RCPtr<LRootWindow> root = m_application->GetRootWindows().empty() ? nullptr : m_application->GetRootWindows()[0];
        if (!root || !root->AttachRootControlByName(m_application->GetMainControlName()))
            ThrowException(ExceptionKind::FailedResult, ResultToString(E_FAIL), "Run", File0, 350);
        OSWindow* window = m_application->GetMainOSWindow();
        window->Show(platform::window::msg::SW_SHOW);
        window->RedrawNow();
        // The window exists: a second start may now hand its command line over.
        if (m_isFirstInstance && platform::endsignal::Requested() == 0 && !m_instance->Listen(WindowDisplay()))
            LDebugOutput::Get().Narrow() << "MFCFrameworkApp: a second start cannot reach this one" << std::endl;
        LDebugOutput::Get().Narrow() << "MFCFrameworkApp: the main window is shown" << std::endl;
        CloseSplash();
        m_application->RunApplication();
        Shutdown();
        return kExitNormal;
    } catch (const std::exception& error) {
        LDebugOutput::Get().Narrow() << "MFCFrameworkApp: the program cannot go on: " << error.what() << std::endl;
    } catch (...) {
        LDebugOutput::Get().Narrow() << "MFCFrameworkApp: the program cannot go on" << std::endl;
    }
    CloseSplash();
    ShowStartupErrorBox();
    try {
        Shutdown();
    } catch (...) {
        // The box is shown and the exit code says it; nothing more to tell.
    }
    return kExitFailed;
}

void LMFCFrameworkAppBase::Shutdown()
{
    // No more knocks are taken: a later start waits for this one to end.
    if (m_instance)
        m_instance->Close();
    const RCPtr<LApplicationBaseImpl> application = m_application;
    m_application = nullptr;
    if (application) {
        application->CloseMainWindow();
        application->RunApplicationShutdown();
        application->SetSingleInstance(nullptr);
        application->UnregisterFromAllDistributors();
    }
    OSWindow::DeleteClosedWindows();
    m_splash.reset();
}

void LMFCFrameworkAppBase::ShowStartupErrorBox()
{
    WString text(kStartupErrorText), caption(kStartupErrorCaption);
    if (m_frameworkTable) {
        WString value;
        if (m_frameworkTable->GetString(WString(u"STARTUP_ERROR"), value))
            text = value;
        if (m_frameworkTable->GetString(WString(u"STARTUP_ERROR_CAPTION"), value))
            caption = value;
    }
    platform::dialogs::MessageBox(nullptr, ToUTF8String(text), ToUTF8String(caption), platform::dialogs::kIconError);
}

// --- Folders and versions ----------------------------------------------------------------

WString LMFCFrameworkAppBase::GetFolder(int32_t folderId) const
{
    switch (folderId) {
    case 0:
        return File::GetProgramFolder();
    case 1:
        return WString(u"::");
    case 2:
    case 3: {
        std::string base;
        if (folderId == 2) {
            base = Environment("QL_COMMON_APPDATA");
            if (base.empty())
                base = "/var/lib";
        } else {
            base = ConfigFolder();
        }
        if (base.empty())
            return WString();
        WString path(base.c_str());
        for (const WString& level : {GetCompanyName(), GetProductName()}) {
            path += WString(u"/") + File::MakeValidFileName(level);
            File::EnsureDirectory(path);
        }
        return path;
    }
    case 4:
        return WString(DocumentsFolder().c_str());
    default:
        ThrowException(ExceptionKind::OutOfRange, "Unknown Path ID.",
                       "QL::MFCFrameworkApp<class LApplication>::GetFolder", File0, 570);
    }
}

namespace {
template <WString (Version::*Getter)() const>
WString VersionText()
{
    try {
        const Version version;
        return (version.*Getter)();
    } catch (const std::exception&) {
        return WString();  // a program without its version record
    }
}
} // namespace

WString LMFCFrameworkAppBase::GetCompanyName() const
{
    return VersionText<&Version::GetCompanyName>();
}

WString LMFCFrameworkAppBase::GetProductName() const
{
    return VersionText<&Version::GetProductName>();
}

WString LMFCFrameworkAppBase::GetProductVersion() const
{
    return VersionText<&Version::GetProductVersion>();
}

// --- Splash -------------------------------------------------------------------------------

WString LMFCFrameworkAppBase::GetSplashImagePath() const
{
    return GetFolder(1) + WString(u"/Splash.png");
}

void LMFCFrameworkAppBase::ShowSplash()
{
    const WString path = GetSplashImagePath();
    if (path.IsEmpty() || m_splash)
        return;
    const ConstRCPtr<LBitmap> bitmap = LBitmap::GetBitmap(path);
    if (!bitmap || !bitmap->GetImage())
        return;
    platform::image::Status status{};
    const RectL rect = bitmap->GetRect();
    const std::unique_ptr<platform::image::Image> piece =
        bitmap->GetImage()->CloneArea(rect.x, rect.y, rect.width, rect.height, status);
    if (!piece)
        return;
    m_splash = std::make_unique<LSplashScreen>(*piece);
    m_splash->Start();
    m_splash->PostThreadMessage(LSplashScreen::kStartRange, 0u | (100u << 16), 8);
}

void LMFCFrameworkAppBase::CloseSplash()
{
    if (!m_splash)
        return;
    m_splash->PostThreadMessage(LSplashScreen::kSetPosition, 100, 0);
    m_splash->Stop();
    m_splash.reset();
}

} // namespace QL
