#pragma once
// A fresh private folder for a test's files, removed with its contents afterwards.
#include <cstdint>
#include <string>
#include <vector>

namespace qltest {

class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

    // mkdtemp makes the folder private; an unprivileged user must reach it.
    void OpenToEveryone() const;

    void WriteFile(const std::string& name, const std::string& bytes) const;
    // Writes the bytes and returns the file's path.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    std::string ReadFile(const std::string& name) const;

private:
    std::string m_path;
};

} // namespace qltest
