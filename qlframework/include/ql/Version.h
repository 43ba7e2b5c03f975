#pragma once
// The running program's version record: its company name, product name and
// product version, in the translation that best fits the user's language.
// Each question builds a Version, reads one value and lets it go.
#include <ql/StringT.h>

#include <cstdint>
#include <memory>

namespace QL {

class Version
{
public:
    // Reads the record and chooses the translation: the first whose primary
    // language is the user's, else the system's, else English, else the
    // first. Throws a runtime error carrying code 903 (no module path), 902
    // (no version record), 901 (the record cannot be read) or 900 (no
    // translation), and bad_alloc when there is no memory for the record.
    // The record of the running program.
    Version();
    // The record of a module: the file that holds the address `module` (the
    // program's own instance when null or inside the program; a shared
    // library has no record here, so 902).
    using ModuleHandle = const void*;
    explicit Version(ModuleHandle module);
    ~Version();

    Version(const Version&) = delete;
    Version& operator=(const Version&) = delete;

    WString GetCompanyName() const;
    WString GetProductName() const;
    WString GetProductVersion() const;
    // The text under key for the chosen translation; empty when it has none.
    WString GetValue(const char* key) const;

    // The message for a framework error code: the application's "EXCEPTION_ID"
    // text once it has its framework string table, else the start-up text,
    // formatted with the code. Never fails.
    static WString FormatErrorMessage(int32_t code);

    // Supplies the application's message template: returns false while the
    // application has no framework string table, else true with the table's
    // "EXCEPTION_ID" text (empty when the key is missing) in templateText.
    using ErrorTemplateProvider = bool (*)(WString& templateText);
    // Installs the provider (null: none); returns the one installed before.
    static ErrorTemplateProvider SetErrorTemplateProvider(ErrorTemplateProvider provider);

private:
    std::unique_ptr<uint8_t[]> m_block;
    uint32_t m_blockSize = 0;
    // The chosen translation table entry (language, code page) inside the block.
    const uint8_t* m_translation = nullptr;
};

} // namespace QL
