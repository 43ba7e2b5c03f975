#pragma once
// The framework's exceptions. Every text reads
//   kind " : " [ "Null Pointer : " ] [ message " : " ] method " : " file " : Line " line
// where method and file are literal text from the throw site, so the text is the
// same whatever compiler builds the program.
#include <ql/QLResult.h>

#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace QL {

class ExceptionBase
{
public:
    virtual ~ExceptionBase() = default;
    // The text of the std::exception this object also is.
    virtual const char* What() const noexcept;
};

template <class T>
class Exception : public T, public ExceptionBase
{
public:
    explicit Exception(const std::string& text) : T(text) {}
    explicit Exception(const char* text) : T(text) {}
    Exception(const Exception&) = default;
};

// The allocation failure keeps the text "bad allocation" and carries no location.
template <>
class Exception<std::bad_alloc> : public std::bad_alloc, public ExceptionBase
{
public:
    Exception() = default;
    Exception(const Exception&) = default;
    const char* what() const noexcept override { return "bad allocation"; }
};

// A called operation returned a failure code the caller does not handle.
// Derives from std::exception alone: runtime_error handlers do not see it.
class FailedResultException : public std::exception
{
public:
    explicit FailedResultException(const std::string& text) : m_text(text) {}
    explicit FailedResultException(const char* text) : m_text(text) {}
    FailedResultException(const FailedResultException&) = default;
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

// "QLRESULT = " and the code in upper-case hexadecimal without leading zeros.
std::string ResultToString(QLRESULT result);

enum class ExceptionKind { Logic, Runtime, NullPointer, OutOfRange, Domain, InvalidArgument, FailedResult };

// The file part of an exception text: the source path relative to its project
// folder (qlframework or FirmwareUpdater), backslash separated, no extension.
std::string SourceFileText(std::string_view path);

// Composes the full text; an empty message leaves the message part out.
std::string ComposeExceptionText(ExceptionKind kind, std::string_view message, std::string_view method,
                                 std::string_view file, int line);

[[noreturn]] void ThrowException(ExceptionKind kind, std::string_view message, std::string_view method,
                                 const char* file, int line);
[[noreturn]] void ThrowBadAlloc();

} // namespace QL

// One throwing form per kind. `method` is the literal qualified name of the
// throwing function ("QL::File::Open"); `message` may be "" for none.
#define QL_THROW_LOGIC_ERROR(method, message) \
    ::QL::ThrowException(::QL::ExceptionKind::Logic, (message), (method), __FILE__, __LINE__)
#define QL_THROW_RUNTIME_ERROR(method, message) \
    ::QL::ThrowException(::QL::ExceptionKind::Runtime, (message), (method), __FILE__, __LINE__)
#define QL_THROW_NULL_POINTER(method, message) \
    ::QL::ThrowException(::QL::ExceptionKind::NullPointer, (message), (method), __FILE__, __LINE__)
#define QL_THROW_OUT_OF_RANGE(method, message) \
    ::QL::ThrowException(::QL::ExceptionKind::OutOfRange, (message), (method), __FILE__, __LINE__)
#define QL_THROW_DOMAIN_ERROR(method, message) \
    ::QL::ThrowException(::QL::ExceptionKind::Domain, (message), (method), __FILE__, __LINE__)
#define QL_THROW_INVALID_ARGUMENT(method, message) \
    ::QL::ThrowException(::QL::ExceptionKind::InvalidArgument, (message), (method), __FILE__, __LINE__)
#define QL_THROW_FAILED_RESULT(method, result) \
    ::QL::ThrowException(::QL::ExceptionKind::FailedResult, ::QL::ResultToString(result), (method), __FILE__, __LINE__)

// Throws a Failed Result exception when `expr` yields a failure code.
#define QL_THROW_IF_FAILED(method, expr)                   \
    do {                                                   \
        const QLRESULT ql_result_ = (expr);                \
        if (ql_result_ < 0)                                \
            QL_THROW_FAILED_RESULT((method), ql_result_);  \
    } while (0)
