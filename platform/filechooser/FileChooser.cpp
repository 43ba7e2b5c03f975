#include <platform/filechooser/FileChooser.h>

#include <atomic>

namespace platform::filechooser {

namespace {
std::atomic<IFileChooser*> g_installed{nullptr};

std::string JoinPatterns(const Filter& filter)
{
    std::string joined;
    for (const std::string& pattern : filter.patterns) {
        if (!joined.empty())
            joined += ' ';
        joined += pattern;
    }
    return joined;
}

// The initial folder with a final slash: the choosers then open inside it.
std::string FolderArgument(const std::string& folder)
{
    if (folder.empty() || folder.back() == '/')
        return folder;
    return folder + '/';
}
} // namespace

IFileChooser& CurrentFileChooser()
{
    IFileChooser* installed = g_installed.load();
    return installed ? *installed : SystemFileChooser();
}

IFileChooser* SetFileChooser(IFileChooser* chooser)
{
    return g_installed.exchange(chooser);
}

std::vector<std::string> ZenityArguments(const Request& request, uint64_t ownerId)
{
    std::vector<std::string> args = {"--file-selection", "--title=" + request.title, "--separator=\n"};
    if (!request.folder.empty())
        args.push_back("--filename=" + FolderArgument(request.folder));
    if (request.allowMultiple)
        args.push_back("--multiple");
    if (ownerId != 0)
        args.push_back("--attach=" + std::to_string(ownerId));
    for (const Filter& filter : request.filters)
        args.push_back("--file-filter=" + filter.description + " | " + JoinPatterns(filter));
    return args;
}

std::vector<std::string> KdialogArguments(const Request& request, uint64_t ownerId)
{
    std::string filters;
    for (const Filter& filter : request.filters) {
        if (!filters.empty())
            filters += '\n';
        filters += JoinPatterns(filter) + '|' + filter.description;
    }
    std::vector<std::string> args = {"--title", request.title};
    if (ownerId != 0) {
        args.push_back("--attach");
        args.push_back(std::to_string(ownerId));
    }
    if (request.allowMultiple) {
        args.push_back("--multiple");
        args.push_back("--separate-output");
    }
    args.push_back("--getopenfilename");
    args.push_back(request.folder.empty() ? std::string(".") : FolderArgument(request.folder));
    args.push_back(filters);
    return args;
}

std::vector<std::string> SplitChosenPaths(const std::string& output)
{
    std::vector<std::string> paths;
    size_t start = 0;
    while (start <= output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        if (end > start)
            paths.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

} // namespace platform::filechooser
