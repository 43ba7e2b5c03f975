#pragma once
// File-chooser service of the platform layer: the desktop's open-file dialog.
//
// A request carries the owner window (the window service's IWindow, as its
// ToHandle gives it, or null), a title, the initial folder, the filters (a
// description and its patterns such as "*.syx") and whether several files may
// be chosen; all text UTF-8. The answer is the chosen paths, a cancel, or
// "unavailable" when the desktop has no chooser the backend can start.
//
// Backends: the system one starts `zenity --file-selection` (GTK) or, without
// it, `kdialog --getopenfilename` (KDE), whichever the PATH holds, with
// posix_spawn and an argument vector (no shell: no text of the request can
// act as a command or an option), attached to the owner's X window, and reads
// the chosen paths from its output. The test twin (sim/RecordingFileChooser.h)
// records every request and answers from a queue.
//
// An answer counts as a choice only when every path is absolute; the bytes
// of each are handed on as the chooser wrote them, never cut or mended.
//
// Threads: any; a request blocks the calling thread until the dialog closes,
// calling the request's `whileWaiting` on that thread again and again
// meanwhile (at least every 50 ms), so that its owner can keep its windows
// painted.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::filechooser {

struct Filter
{
    std::string description;
    std::vector<std::string> patterns;
    bool operator==(const Filter&) const = default;
};

struct Request
{
    void* owner = nullptr;
    std::string title;
    std::string folder;
    std::vector<Filter> filters;
    bool allowMultiple = false;
    std::function<void()> whileWaiting;  // may be empty
};

enum class Outcome { Chosen, Cancelled, Unavailable, Failed };

struct Answer
{
    Outcome outcome = Outcome::Cancelled;
    std::vector<std::string> paths;
};

class IFileChooser
{
public:
    virtual ~IFileChooser() = default;
    virtual Answer ChooseFileToOpen(const Request& request) = 0;
};

// The system backend.
IFileChooser& SystemFileChooser();
// The installed chooser, else the system backend.
IFileChooser& CurrentFileChooser();
// Installs a chooser (null: back to the system backend); returns the previous.
IFileChooser* SetFileChooser(IFileChooser* chooser);

// The arguments (after the program's name) each desktop chooser is started
// with for a request; `ownerId` is the owner's X window id, 0 for none.
std::vector<std::string> ZenityArguments(const Request& request, uint64_t ownerId);
std::vector<std::string> KdialogArguments(const Request& request, uint64_t ownerId);
// The chooser's output as paths: one a line (zenity's separator is a line
// feed as well), empty lines dropped.
std::vector<std::string> SplitChosenPaths(const std::string& output);

// A chooser that starts `program` (a name found on the PATH, or a path) in
// the form of `kind`; for tests of the system path with a stand-in program.
enum class Desktop { Zenity, Kdialog };
std::unique_ptr<IFileChooser> CreateProgramFileChooser(Desktop kind, const std::string& program);

} // namespace platform::filechooser
