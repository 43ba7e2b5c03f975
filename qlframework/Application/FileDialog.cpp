#include <ql/FileDialog.h>
#include <ql/FrameworkApp.h>
#include <ql/QLFile.h>
#include <ql/RootWindow.h>
#include <ql/WindowOSServices.h>

#include <platform/dialogs/Dialogs.h>
#include <platform/window/WindowSystem.h>

#include <string>
#include <vector>

namespace QL {

namespace fc = platform::filechooser;
namespace wm = platform::window;

namespace {

bool IsInput(uint32_t id)
{
    namespace m = wm::msg;
    return (id >= m::WM_KEYDOWN && id <= m::WM_SYSKEYUP) || (id >= m::WM_MOUSEMOVE && id <= m::WM_MOUSEHWHEEL) ||
           (id >= m::WM_NCLBUTTONDOWN && id <= m::WM_NCMBUTTONDOWN) || id == m::WM_SYSCOMMAND;
}

// The windows keep painting while the chooser is open, as the owner of a
// modal dialog does: paints are handled, input is dropped (the owner takes
// none while its dialog is up), and every other message waits until the
// chooser has closed, in its order.
class PaintingWhileOpen
{
public:
    PaintingWhileOpen() = default;
    PaintingWhileOpen(const PaintingWhileOpen&) = delete;
    PaintingWhileOpen& operator=(const PaintingWhileOpen&) = delete;
    ~PaintingWhileOpen()
    {
        wm::IWindowSystem& system = wm::GetWindowSystem();
        for (const wm::Message& message : m_held) {
            if (message.message == wm::msg::WM_QUIT)
                system.PostQuitMessage(static_cast<int32_t>(message.wParam));
            else
                system.PostMessage(message.window, message.message, message.wParam, message.lParam);
        }
    }

    void Pump()
    {
        wm::IWindowSystem& system = wm::GetWindowSystem();
        wm::Message message;
        // A bounded turn: the chooser's answer is looked at between turns.
        for (int i = 0; i < 64 && system.GetMessage(message, 0); ++i) {
            if (message.message == wm::msg::WM_PAINT)
                system.DispatchMessage(message);
            else if (!IsInput(message.message))
                m_held.push_back(message);
        }
    }

private:
    std::vector<wm::Message> m_held;
};

// Why a chosen name cannot be taken, or null: it is kept whole or not at all.
const char* RefusalOf(const std::string& path, WString& name)
{
    if (path.empty() || path[0] != '/')
        return LFileDialog::kChooserFailedText;
    if (path.find('\0') != std::string::npos ||
        name.AssignUTF8(path.data(), static_cast<int32_t>(path.size())) != S_OK)
        return LFileDialog::kNotUtf8Text;
    // C0, DEL and C1 (U+0080-U+009F, which some terminals read as escapes).
    for (int32_t i = 0; i < name.GetLength(); ++i)
        if (const char16_t c = name.GetAt(i); c < 0x20 || (c >= 0x7F && c <= 0x9F))
            return LFileDialog::kControlCharacterText;
    return nullptr;
}

} // namespace

LFileDialog::LFileDialog(const WString& initialFolder) : m_currentFolder(initialFolder)
{
    // The window is asked for its native handle only when the dialog opens:
    // it may have gone by then.
    if (LFrameworkApp* app = GetFrameworkApp())
        m_owner = app->GetActiveRootWindow();
}

std::vector<fc::Filter> LFileDialog::ParseFilter(const WString& filter)
{
    const std::string text = ToUTF8String(filter);
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t bar = text.find('|', start);
        parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    const auto trim = [](std::string value) {
        const size_t first = value.find_first_not_of(" \t\"");
        if (first == std::string::npos)
            return std::string();
        const size_t last = value.find_last_not_of(" \t\"");
        return value.substr(first, last - first + 1);
    };
    std::vector<fc::Filter> filters;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        fc::Filter entry;
        entry.description = parts[i];
        if (entry.description.empty())
            break;
        size_t from = 0;
        const std::string& patterns = parts[i + 1];
        for (;;) {
            const size_t semicolon = patterns.find(';', from);
            const std::string pattern =
                trim(patterns.substr(from, semicolon == std::string::npos ? std::string::npos : semicolon - from));
            if (!pattern.empty())
                entry.patterns.push_back(pattern);
            if (semicolon == std::string::npos)
                break;
            from = semicolon + 1;
        }
        if (entry.patterns.empty())
            break;
        filters.push_back(std::move(entry));
    }
    return filters;
}

QLRESULT LFileDialog::ShowOpenDialog(const WString& filter, const WString& defaultExtension, const WString& title,
                                     bool allowMultiple)
{
    m_fileName.Clear();
    m_defaultExtension = defaultExtension;
    // Flags are only ever added: a later call keeps what an earlier one set.
    m_flags |= OFN_READONLY | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
    if (allowMultiple)
        m_flags |= OFN_ALLOWMULTISELECT;

    fc::Request request;
    if (m_owner)
        if (IWindowOSServices* services = m_owner->GetWindowServices())
            request.owner = services->GetNativeHandle();
    request.title = ToUTF8String(title);
    request.folder = ToUTF8String(m_currentFolder);
    request.filters = ParseFilter(filter);
    request.allowMultiple = (m_flags & OFN_ALLOWMULTISELECT) != 0;

    fc::Answer answer;
    {
        // Only a dialog with an owner window keeps windows painting.
        PaintingWhileOpen painting;
        if (m_owner)
            request.whileWaiting = [&painting] { painting.Pump(); };
        answer = fc::CurrentFileChooser().ChooseFileToOpen(request);
    }
    if (answer.outcome == fc::Outcome::Unavailable) {
        ShowError(kNoChooserText);
        return E_FAIL;
    }
    if (answer.outcome == fc::Outcome::Failed)
        ShowError(kChooserFailedText);
    if (answer.outcome != fc::Outcome::Chosen || answer.paths.empty())
        return E_FAIL;
    WString chosen;
    if (const char* refusal = RefusalOf(answer.paths.front(), chosen)) {
        ShowError(refusal);
        return E_FAIL;
    }
    // The system's record holds no more; a longer path is the dialog's failure.
    if (chosen.GetLength() >= kBufferCharacters)
        return E_FAIL;
    m_fileName = chosen;
    m_currentFolder = File::GetDirectory(chosen);
    return S_OK;
}

void LFileDialog::ShowError(const char* text)
{
    if (LFrameworkApp* app = GetFrameworkApp())
        app->ShowMessageBox(WString(text), WString(kNoChooserCaption), LFrameworkApp::MB_ICONERROR);
    else
        platform::dialogs::MessageBox(nullptr, text, kNoChooserCaption, platform::dialogs::kIconError);
}

} // namespace QL
