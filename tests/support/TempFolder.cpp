#include "TempFolder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>

#include <stdlib.h>

namespace qltest {

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "ql-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void TempFolder::OpenToEveryone() const
{
    if (::chmod(m_path.c_str(), 0755) != 0)
        throw std::runtime_error("chmod failed");
}

void TempFolder::WriteFile(const std::string& name, const std::string& bytes) const
{
    std::ofstream(*this / name, std::ios::binary | std::ios::trunc) << bytes;
}

std::string TempFolder::Write(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    const std::string path = *this / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string TempFolder::ReadFile(const std::string& name) const
{
    std::ifstream in(*this / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace qltest
