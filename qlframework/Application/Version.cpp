#include <ql/Version.h>

#include <ql/Exception.h>

#include <platform/version/VersionInfo.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace QL {

namespace {

// The version reader's exceptions name it as it has always been named, with
// the line each failure has always been reported at.
constexpr const char* kSourceText = "qlframework\\application\\Version";

std::atomic<Version::ErrorTemplateProvider> g_errorTemplateProvider{nullptr};

[[noreturn]] void ThrowVersionError(int32_t code, int line)
{
    const std::string message(Version::FormatErrorMessage(code).ToUTF8().c_str());
    ThrowException(ExceptionKind::Runtime, message, "QL::Version::Version", kSourceText, line);
}

constexpr uint16_t PrimaryLanguage(uint16_t language)
{
    return language & 0x3FF;
}

constexpr uint16_t kEnglish = 9;

uint16_t EntryLanguage(const uint8_t* entry)
{
    uint16_t language;
    std::memcpy(&language, entry, sizeof language);
    return language;
}

uint16_t EntryCodePage(const uint8_t* entry)
{
    uint16_t codePage;
    std::memcpy(&codePage, entry + 2, sizeof codePage);
    return codePage;
}

} // namespace

Version::Version() : Version(ModuleHandle{nullptr})
{
}

Version::Version(ModuleHandle module)
{
    std::string modulePath;
    if (!platform::version::GetModuleFileName(module, modulePath))
        ThrowVersionError(903, 148);
    // The record is looked up by the module's full path: a name alone could
    // find another module's.
    const uint32_t size = platform::version::GetFileVersionInfoSize(modulePath);
    if (size == 0)
        ThrowVersionError(902, 143);
    m_block.reset(new (std::nothrow) uint8_t[size]);
    if (!m_block)
        ThrowBadAlloc();
    m_blockSize = size;
    if (!platform::version::GetFileVersionInfo(modulePath, size, m_block.get()))
        ThrowVersionError(901, 133);

    const void* table = nullptr;
    uint32_t length = 0;
    // A table without entries offers no translation to choose either.
    if (!platform::version::QueryValue(m_block.get(), m_blockSize, u"\\VarFileInfo\\Translation", table, length) ||
        length < 4)
        ThrowVersionError(900, 128);
    const auto* entries = static_cast<const uint8_t*>(table);
    const uint32_t count = length / 4;

    const uint16_t wanted[] = {PrimaryLanguage(platform::version::GetUserDefaultLangID()),
                               PrimaryLanguage(platform::version::GetSystemDefaultLangID()), kEnglish};
    for (const uint16_t language : wanted) {
        for (uint32_t i = 0; i < count && !m_translation; ++i)
            if (PrimaryLanguage(EntryLanguage(entries + 4 * i)) == language)
                m_translation = entries + 4 * i;
        if (m_translation)
            break;
    }
    if (!m_translation)
        m_translation = entries;
}

Version::~Version() = default;

WString Version::GetCompanyName() const
{
    return GetValue("CompanyName");
}

WString Version::GetProductName() const
{
    return GetValue("ProductName");
}

WString Version::GetProductVersion() const
{
    return GetValue("ProductVersion");
}

WString Version::GetValue(const char* key) const
{
    if (!m_block || !m_translation || !key)
        return WString();
    char table[9];
    std::snprintf(table, sizeof table, "%04x%04x", EntryLanguage(m_translation), EntryCodePage(m_translation));
    const std::string narrow = std::string("\\StringFileInfo\\") + table + "\\" + key;
    const WString subBlock(narrow.c_str());
    const void* value = nullptr;
    uint32_t length = 0;
    if (!platform::version::QueryValue(m_block.get(), m_blockSize, subBlock.View(), value, length))
        return WString();
    return WString(static_cast<const char16_t*>(value));
}

WString Version::FormatErrorMessage(int32_t code)
{
    if (const ErrorTemplateProvider provider = g_errorTemplateProvider.load()) {
        WString templateText;
        if (provider(templateText))
            return WString::Format(templateText.c_str(), code);
    }
    return WString::Format(u"The application encountered problems during startup and will now close.  (Error code = %d)",
                           code);
}

Version::ErrorTemplateProvider Version::SetErrorTemplateProvider(ErrorTemplateProvider provider)
{
    return g_errorTemplateProvider.exchange(provider);
}

} // namespace QL
