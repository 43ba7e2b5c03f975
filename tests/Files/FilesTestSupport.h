#pragma once
// Shared helpers of the file, version and debug-log tests.
#include <ql/StringT.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace files_test {

inline QL::WString W(const std::string& utf8)
{
    return QL::WString(utf8.c_str());
}

inline std::string U8(const QL::WString& text)
{
    return std::string(text.ToUTF8().c_str());
}

// The text of the runtime error the call throws, or a marker when none.
template <class F>
std::string RuntimeErrorText(F&& call)
{
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "<no runtime error>";
}

// A fresh folder for one test, removed with everything in it afterwards.
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ql-files-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // mkdtemp makes the folder private; an unprivileged user must reach it.
    void OpenToEveryone() const
    {
        if (::chmod(m_path.c_str(), 0755) != 0)
            throw std::runtime_error("chmod failed");
    }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

    void WriteFile(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(*this / name, std::ios::binary) << bytes;
    }
    std::string ReadFile(const std::string& name) const
    {
        std::ifstream in(*this / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string m_path;
};

// The exit codes of RunUnprivileged that are no answer of the body.
inline constexpr int kCannotDropRights = 125;
inline constexpr int kKilled = 126;

// Runs `body` (returning an exit code below 125) where permissions bind: as
// it is for an ordinary user; for the superuser, whom permissions do not
// bind, in a child process that runs as the user "nobody" (a process cannot
// take its rights back once it has given them up). Returns the body's result,
// kCannotDropRights when the child could not give up the rights, or kKilled.
template <class F>
int RunUnprivileged(F&& body)
{
    if (::geteuid() != 0)
        return body();
    const pid_t child = ::fork();
    if (child < 0)
        return kCannotDropRights;
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 || ::geteuid() == 0)
            ::_exit(kCannotDropRights);
        ::_exit(body());
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : kKilled;
}

} // namespace files_test
