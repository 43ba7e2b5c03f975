// The desktop's own chooser, started as a program of its own: zenity, else
// kdialog. Every descriptor we open is close-on-exec; the chooser gets
// /dev/null as input and error output, and a pipe as its output.
#include <platform/filechooser/FileChooser.h>
#include <platform/window/Window.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::filechooser {

namespace {

// A chosen path never needs more; a chooser that writes on is read to its
// end but its answer is not taken (its last path would be cut short).
constexpr size_t kMaxOutput = 1 << 20;

// The program's full path: as given when it holds a slash, else the first
// executable file of that name on the PATH; empty when there is none.
std::string FindProgram(const std::string& name)
{
    const auto executable = [](const std::string& path) {
        struct stat info{};
        return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
    };
    if (name.find('/') != std::string::npos)
        return executable(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        // An empty entry is the current folder, which is never searched here.
        if (end > start) {
            const std::string candidate = folders.substr(start, end - start) + "/" + name;
            if (executable(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return std::string();
}

uint64_t OwnerId(void* owner)
{
    return owner ? window::FromHandle(owner)->GetNativeId() : 0;
}

// How often the requester hears from us while the chooser is open.
constexpr int kWaitingStepMs = 20;

// Runs the program with the arguments; its exit status and what it wrote,
// false also when that was more than kMaxOutput.
bool Run(const std::string& program, const std::vector<std::string>& arguments,
         const std::function<void()>& whileWaiting, int& status, std::string& output)
{
    bool whole = true;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = arguments;
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return false;
    }
    char buffer[4096];
    for (;;) {
        pollfd ready{out[0], POLLIN, 0};
        const int polled = poll(&ready, 1, kWaitingStepMs);
        if (polled == 0 || (polled < 0 && errno == EINTR)) {
            if (whileWaiting)
                whileWaiting();
            continue;
        }
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (output.size() + static_cast<size_t>(n) <= kMaxOutput)
            output.append(buffer, static_cast<size_t>(n));
        else
            whole = false;
    }
    close(out[0]);
    // A chooser may close its output before it ends.
    for (;;) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return whole;
        if (ended < 0 && errno != EINTR)
            return false;
        if (ended == 0) {
            if (whileWaiting)
                whileWaiting();
            poll(nullptr, 0, kWaitingStepMs);
        }
    }
}

class ProgramFileChooser final : public IFileChooser
{
public:
    // No program: the desktop's, looked for at each request.
    ProgramFileChooser() = default;
    ProgramFileChooser(Desktop kind, std::string program) : m_kind(kind), m_program(std::move(program)), m_fixed(true) {}

    Answer ChooseFileToOpen(const Request& request) override
    {
        Desktop kind = m_kind;
        std::string program;
        if (m_fixed) {
            program = FindProgram(m_program);
        } else if (program = FindProgram("zenity"); !program.empty()) {
            kind = Desktop::Zenity;
        } else if (program = FindProgram("kdialog"); !program.empty()) {
            kind = Desktop::Kdialog;
        }
        if (program.empty())
            return Answer{Outcome::Unavailable, {}};
        const uint64_t owner = OwnerId(request.owner);
        const std::vector<std::string> arguments =
            kind == Desktop::Zenity ? ZenityArguments(request, owner) : KdialogArguments(request, owner);
        int status = 0;
        std::string output;
        if (!Run(program, arguments, request.whileWaiting, status, output) || !WIFEXITED(status))
            return Answer{Outcome::Failed, {}};
        // Both choosers answer 1 for a cancel; anything else is their failure.
        if (WEXITSTATUS(status) == 1)
            return Answer{Outcome::Cancelled, {}};
        if (WEXITSTATUS(status) != 0)
            return Answer{Outcome::Failed, {}};
        std::vector<std::string> paths;
        if (request.allowMultiple) {
            paths = SplitChosenPaths(output);
        } else {
            // One file: the whole answer but its line end, as a name may
            // hold a line feed (the part before it names another file).
            if (!output.empty() && output.back() == '\n')
                output.pop_back();
            if (!output.empty())
                paths.push_back(std::move(output));
        }
        if (paths.empty())
            return Answer{Outcome::Cancelled, {}};
        // Anything else the chooser printed (a message, a relative name) is
        // not a file it chose.
        for (const std::string& path : paths)
            if (path.front() != '/')
                return Answer{Outcome::Failed, {}};
        return Answer{Outcome::Chosen, std::move(paths)};
    }

private:
    Desktop m_kind = Desktop::Zenity;
    std::string m_program;
    bool m_fixed = false;
};

} // namespace

IFileChooser& SystemFileChooser()
{
    static ProgramFileChooser chooser;
    return chooser;
}

std::unique_ptr<IFileChooser> CreateProgramFileChooser(Desktop kind, const std::string& program)
{
    return std::make_unique<ProgramFileChooser>(kind, program);
}

} // namespace platform::filechooser
