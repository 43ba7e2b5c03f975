#include <ql/FileDialog.h>
#include <ql/FrameworkApp.h>
#include <ql/QLFile.h>
#include <ql/RootWindow.h>
#include <ql/WindowOSServices.h>

#include <platform/dialogs/Dialogs.h>

namespace QL {

namespace fc = platform::filechooser;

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

    const fc::Answer answer = fc::CurrentFileChooser().ChooseFileToOpen(request);
    if (answer.outcome == fc::Outcome::Unavailable) {
        if (LFrameworkApp* app = GetFrameworkApp())
            app->ShowMessageBox(WString(kNoChooserText), WString(kNoChooserCaption), LFrameworkApp::MB_ICONERROR);
        else
            platform::dialogs::MessageBox(nullptr, kNoChooserText, kNoChooserCaption, platform::dialogs::kIconError);
        return E_FAIL;
    }
    if (answer.outcome != fc::Outcome::Chosen || answer.paths.empty())
        return E_FAIL;
    const WString chosen(answer.paths.front().c_str());
    // The system's record holds no more; a longer path is the dialog's failure.
    if (chosen.GetLength() >= kBufferCharacters)
        return E_FAIL;
    m_fileName = chosen;
    m_currentFolder = File::GetDirectory(chosen);
    return S_OK;
}

} // namespace QL
