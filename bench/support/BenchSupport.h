#pragma once
// What the updaters' benchmarks share: the process's CPU time, and a firmware
// file of their own in a scratch folder that goes away with them.
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace qlbench {

// User plus system time of every thread of the process so far, in ms.
inline double CpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The calling thread's CPU time, in ns: what a single-threaded side costs,
// whatever else the shared machine runs meanwhile.
inline double ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e9 + static_cast<double>(t.tv_nsec);
}

// Monotonic wall time, in ns: for sides that run on more than one thread.
inline double WallNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e9 + static_cast<double>(t.tv_nsec);
}

// Runs `side` and adds what it took on `now`'s clock to `total`. Two sides of
// a ratio are run in turn within one benchmark, so that a busy spell of the
// machine falls on both alike.
template <class Now, class Side>
void AddTime(double& total, Now now, Side&& side)
{
    const double start = now();
    side();
    total += now() - start;
}

// <temp>/<folder name>-<pid>/<file name> holding the bytes, for the life of
// the object.
class ScratchFile
{
public:
    ScratchFile(const std::string& folderName, const std::string& fileName, const std::vector<char>& bytes)
        : m_folder(std::filesystem::temp_directory_path() / (folderName + "-" + std::to_string(::getpid()))),
          m_path(m_folder / fileName)
    {
        std::filesystem::create_directories(m_folder);
        std::ofstream(m_path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~ScratchFile()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_path;
};

} // namespace qlbench
