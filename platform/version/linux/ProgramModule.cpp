// The running program as a module with a version block: its path is the
// target of /proc/self/exe, its block the record generated for it at build time.
#include <platform/version/VersionInfo.h>
#include <platform/version/sim/InjectedModule.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

// Defined only in programs that have a record; a weak reference is null otherwise.
extern "C" const platform::version::VersionRecord ql_program_version_record __attribute__((weak));

namespace platform::version {

namespace {

// The block of the running program's record, built once; empty without a record.
const std::vector<uint8_t>& ProgramBlock()
{
    static const std::vector<uint8_t>* block = new std::vector<uint8_t>(
        &ql_program_version_record ? EncodeVersionBlock(ql_program_version_record) : std::vector<uint8_t>());
    return *block;
}

// The block of the module at `modulePath`, or an empty one.
std::vector<uint8_t> BlockOf(const std::string& modulePath)
{
    if (const InjectedModule* module = CurrentInjectedModule()) {
        if (!module->record || modulePath != module->path)
            return {};
        return EncodeVersionBlock(*module->record);
    }
    std::string program;
    if (!GetExecutablePath(program) || program != modulePath)
        return {};
    return ProgramBlock();
}

} // namespace

bool GetExecutablePath(std::string& path)
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length <= 0)
            return false;
        if (static_cast<size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<size_t>(length));
            path = std::move(buffer);
            return true;
        }
        buffer.resize(buffer.size() * 2);  // the path may have been cut short
    }
}

bool GetModuleFileName(std::string& path)
{
    if (const InjectedModule* module = CurrentInjectedModule()) {
        if (module->path.empty())
            return false;
        path = module->path;
        return true;
    }
    return GetExecutablePath(path);
}

namespace {

// An address that lies in whatever file this service was linked into.
void ServiceMarker() {}

bool IsInRunningProgram(const void* address)
{
    Dl_info inside{};
    Dl_info program{};
    return ::dladdr(address, &inside) != 0 &&
           ::dladdr(reinterpret_cast<const void*>(&ServiceMarker), &program) != 0 &&
           inside.dli_fbase == program.dli_fbase;
}

} // namespace

bool GetModuleFileName(const void* module, std::string& path)
{
    if (module == nullptr || IsInRunningProgram(module))
        return GetModuleFileName(path);
    Dl_info info{};
    if (::dladdr(module, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] == '\0')
        return false;
    char* const full = ::realpath(info.dli_fname, nullptr);
    if (full == nullptr)
        return false;
    path = full;
    std::free(full);
    return true;
}

uint32_t GetFileVersionInfoSize(const std::string& modulePath)
{
    return static_cast<uint32_t>(BlockOf(modulePath).size());
}

bool GetFileVersionInfo(const std::string& modulePath, uint32_t size, void* block)
{
    if (const InjectedModule* module = CurrentInjectedModule(); module && !module->readable)
        return false;
    const std::vector<uint8_t> bytes = BlockOf(modulePath);
    if (!block || bytes.empty() || size < bytes.size())
        return false;
    std::memcpy(block, bytes.data(), bytes.size());
    return true;
}

} // namespace platform::version
