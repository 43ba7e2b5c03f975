#include <platform/dialogs/linux/XmessageDialogs.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::dialogs {

namespace {

constexpr int kExitBase = 100;

using Button = ButtonInfo;

class XmessageDialogs final : public IDialogs
{
public:
    XmessageDialogs(std::string program, std::FILE* fallback) : m_program(std::move(program)), m_fallback(fallback) {}

    int MessageBox(void*, const std::string& text, const std::string& caption, uint32_t flags) override
    {
        int answer = 0;
        const char* display = std::getenv("DISPLAY");
        if (display && *display && Run(text, caption, flags, answer))
            return answer;
        std::lock_guard lock(m_mutex);
        if (m_fallback) {
            const char* icon = IconWord(flags);
            std::fprintf(m_fallback, "[%s]%s%s %s\n", caption.c_str(), icon ? " " : "", icon ? icon : "",
                         text.c_str());
            std::fflush(m_fallback);
        }
        return DefaultAnswer(flags);
    }

private:
    bool Run(const std::string& text, const std::string& caption, uint32_t flags, int& answer)
    {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
        std::vector<std::string> args = XmessageArguments(caption, flags);
        args.insert(args.begin(), m_program);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        const int spawned = m_program.find('/') == std::string::npos
                                ? posix_spawnp(&pid, m_program.c_str(), &actions, nullptr, argv.data(), environ)
                                : posix_spawn(&pid, m_program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[0]);
        if (spawned != 0) {
            close(pipeFds[1]);
            return false;
        }
        // A box that stops reading must not kill us with SIGPIPE.
        sigset_t block, old;
        sigemptyset(&block);
        sigaddset(&block, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &block, &old);
        size_t written = 0;
        while (written < text.size()) {
            const ssize_t n = write(pipeFds[1], text.data() + written, text.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            written += static_cast<size_t>(n);
        }
        close(pipeFds[1]);
        struct timespec none = {0, 0};
        while (sigtimedwait(&block, nullptr, &none) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR)
                return false;
        }
        if (!WIFEXITED(status))
            return false;
        const int code = WEXITSTATUS(status) - kExitBase;
        for (const Button& b : ButtonsOf(flags)) {
            if (b.answer == code) {
                answer = code;
                return true;
            }
        }
        return false;  // no display, or closed without a button
    }

    std::string m_program;
    std::FILE* m_fallback;
    std::mutex m_mutex;
};

} // namespace

std::vector<std::string> XmessageArguments(const std::string& caption, uint32_t flags)
{
    std::string buttons;
    const std::vector<Button> set = ButtonsOf(flags);
    for (const Button& b : set) {
        if (!buttons.empty())
            buttons += ',';
        buttons += b.label;
        buttons += ':';
        buttons += std::to_string(kExitBase + b.answer);
    }
    std::string title = caption;
    if (const char* icon = IconWord(flags))
        title = title.empty() ? std::string(icon) : title + " (" + icon + ")";
    return {"-title", title, "-center", "-buttons", buttons, "-default", set.front().label, "-file", "-"};
}

std::unique_ptr<IDialogs> CreateXmessageDialogs(const std::string& program, std::FILE* fallback)
{
    return std::make_unique<XmessageDialogs>(program, fallback);
}


} // namespace platform::dialogs
