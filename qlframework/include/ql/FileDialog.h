#pragma once
// The open-file dialog: the desktop's own chooser (platform file-chooser
// service) over the active root window. It remembers the folder of the last
// file chosen, and turns a '|'-separated filter (description, bar, patterns,
// bar, ...; patterns separated by ';') into the chooser's filters.
//
// Without a chooser on the desktop, when the chooser fails, or when the
// chosen name is no absolute path, is not UTF-8 or holds control characters,
// a message box says so and the dialog answers as cancelled: a name is taken whole or not at all. While
// the chooser is open, the windows keep painting. UI thread only.
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>
#include <ql/StringT.h>

#include <platform/filechooser/FileChooser.h>

#include <cstdint>
#include <vector>

namespace QL {

class LRootWindow;

class LFileDialog : public virtual LRefCountedObject
{
public:
    // Sizes and flags of the system's open-file record, which the dialog
    // keeps its state in the shape of.
    static constexpr int32_t kBufferCharacters = 2600;
    static constexpr uint32_t OFN_READONLY = 0x1, OFN_ALLOWMULTISELECT = 0x200, OFN_HIDEREADONLY = 0x4,
                              OFN_FILEMUSTEXIST = 0x1000, OFN_EXPLORER = 0x80000, OFN_ENABLESIZING = 0x800000;

    explicit LFileDialog(const WString& initialFolder);

    // S_OK with a file chosen (its folder becomes the next initial folder);
    // E_FAIL when cancelled or failed (the folder stays).
    QLRESULT ShowOpenDialog(const WString& filter, const WString& defaultExtension, const WString& title,
                            bool allowMultiple);
    // The full path chosen by the last successful ShowOpenDialog; empty after
    // a cancel.
    const WString& GetFileName() const noexcept { return m_fileName; }
    const WString& GetCurrentFolder() const noexcept { return m_currentFolder; }
    uint32_t GetFlags() const noexcept { return m_flags; }

    // The filter text as the chooser's filters: pairs of description and
    // patterns; a pattern list without its description, or an empty
    // description, ends the list. Blanks and stray double quotes around a
    // pattern are dropped.
    static std::vector<platform::filechooser::Filter> ParseFilter(const WString& filter);

    // The box shown when the desktop has no chooser. (Boxes do not wrap
    // their lines: each text breaks its own.)
    static constexpr const char* kNoChooserText =
        "No file chooser was found on this desktop.\nInstall zenity (GTK) or kdialog (KDE) to choose a file.";
    static constexpr const char* kNoChooserCaption = "Select File";
    // The boxes shown when the chooser fails or its answer is no name that
    // can be used; the dialog then answers as cancelled and keeps its folder.
    static constexpr const char* kChooserFailedText =
        "The file chooser failed or did not answer with the full path of a file.\nNo file was chosen.";
    static constexpr const char* kNotUtf8Text =
        "The name of the chosen file is not valid UTF-8 text, so it cannot be opened.\n"
        "Rename the file and choose it again.";
    static constexpr const char* kControlCharacterText =
        "The name of the chosen file holds control characters, so it cannot be opened.\n"
        "Rename the file and choose it again.";

private:
    ~LFileDialog() override = default;
    static void ShowError(const char* text);

    RCPtr<LRootWindow> m_owner;
    WString m_currentFolder;
    WString m_fileName;
    WString m_defaultExtension;
    uint32_t m_flags = OFN_EXPLORER | OFN_ENABLESIZING;
};

} // namespace QL
