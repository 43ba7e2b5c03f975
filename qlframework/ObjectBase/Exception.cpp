#include <ql/Exception.h>

#include <cstdio>

namespace QL {

const char* ExceptionBase::What() const noexcept
{
    if (const auto* standard = dynamic_cast<const std::exception*>(this))
        return standard->what();
    return "";
}

std::string ResultToString(QLRESULT result)
{
    char buffer[65];
    std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(result));
    return std::string("QLRESULT = ") + buffer;
}

std::string SourceFileText(std::string_view path)
{
    // Relative to the project folder the source belongs to.
    for (std::string_view root : {"/qlframework/", "/FirmwareUpdater/"}) {
        const size_t at = path.rfind(root);
        if (at != std::string_view::npos) {
            path.remove_prefix(at + root.size());
            break;
        }
    }
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
        path = path.substr(0, dot);
    std::string text(path);
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return text;
}

static std::string_view KindText(ExceptionKind kind)
{
    switch (kind) {
    case ExceptionKind::Logic: return "Logic Error : ";
    case ExceptionKind::Runtime: return "Runtime Error : ";
    case ExceptionKind::NullPointer: return "Runtime Error : Null Pointer : ";
    case ExceptionKind::OutOfRange: return "Out of Range : ";
    case ExceptionKind::Domain: return "Domain Error : ";
    case ExceptionKind::InvalidArgument: return "Invalid Argument : ";
    case ExceptionKind::FailedResult: return "Failed Result : ";
    }
    return "";
}

std::string ComposeExceptionText(ExceptionKind kind, std::string_view message, std::string_view method,
                                 std::string_view file, int line)
{
    std::string text(KindText(kind));
    if (!message.empty()) {
        text += message;
        text += " : ";
    }
    text += method;
    text += " : ";
    text += file;
    text += " : Line ";
    text += std::to_string(line);
    return text;
}

void ThrowException(ExceptionKind kind, std::string_view message, std::string_view method, const char* file,
                    int line)
{
    const std::string text = ComposeExceptionText(kind, message, method, SourceFileText(file), line);
    switch (kind) {
    case ExceptionKind::Logic: throw Exception<std::logic_error>(text);
    case ExceptionKind::Runtime:
    case ExceptionKind::NullPointer: throw Exception<std::runtime_error>(text);
    case ExceptionKind::OutOfRange: throw Exception<std::out_of_range>(text);
    case ExceptionKind::Domain: throw Exception<std::domain_error>(text);
    case ExceptionKind::InvalidArgument: throw Exception<std::invalid_argument>(text);
    case ExceptionKind::FailedResult: throw Exception<FailedResultException>(text);
    }
    throw Exception<std::logic_error>(text);
}

void ThrowBadAlloc()
{
    throw Exception<std::bad_alloc>();
}

} // namespace QL
