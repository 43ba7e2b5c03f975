// A stand-in for a started program: writes its arguments, its environment
// and its open descriptors to the file that PROCESS_PROBE_OUTPUT names, one
// item a line ("arg ", "env ", "fd "), its blocked and ignored signals as the
// kernel shows them ("SigBlk: <hex>", "SigIgn: <hex>"), then "end". The
// descriptors are listed before the output file is opened, so it is not
// among them.
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

int main(int argc, char** argv)
{
    std::vector<std::string> descriptors;
    if (DIR* folder = opendir("/proc/self/fd")) {
        const int own = dirfd(folder);
        while (const dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || std::atoi(name.c_str()) == own)
                continue;
            descriptors.push_back(name);
        }
        closedir(folder);
    }
    const char* outputPath = std::getenv("PROCESS_PROBE_OUTPUT");
    if (!outputPath)
        return 2;
    FILE* output = std::fopen(outputPath, "we");
    if (!output)
        return 3;
    for (int i = 0; i < argc; ++i)
        std::fprintf(output, "arg %s\n", argv[i]);
    for (char** variable = environ; *variable; ++variable)
        std::fprintf(output, "env %s\n", *variable);
    for (const std::string& descriptor : descriptors)
        std::fprintf(output, "fd %s\n", descriptor.c_str());
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigBlk:", 0) == 0 || line.rfind("SigIgn:", 0) == 0)
            std::fprintf(output, "%s\n", line.c_str());
    std::fprintf(output, "end\n");
    return std::fclose(output) == 0 ? 0 : 4;
}
