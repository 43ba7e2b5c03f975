#pragma once
// The open-file dialog: the desktop's own chooser (platform file-chooser
// service) over the active root window. It remembers the folder of the last
// file chosen, and turns a '|'-separated filter (description, bar, patterns,
// bar, ...; patterns separated by ';') into the chooser's filters.
//
// Without a chooser on the desktop a message box says so and the dialog
// answers as cancelled. UI thread only.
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

    // The box shown when the desktop has no chooser.
    static constexpr const char* kNoChooserText =
        "No file chooser was found on this desktop. Install zenity (GTK) or kdialog (KDE) to choose a file.";
    static constexpr const char* kNoChooserCaption = "Select File";

private:
    ~LFileDialog() override = default;

    RCPtr<LRootWindow> m_owner;
    WString m_currentFolder;
    WString m_fileName;
    WString m_defaultExtension;
    uint32_t m_flags = OFN_EXPLORER | OFN_ENABLESIZING;
};

} // namespace QL
