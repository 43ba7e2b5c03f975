// The string-table reader on whole documents (UTF-8, UTF-16 and the rest)
// with the locale fallbacks: the input is the application's document, and,
// wrapped into a table where the text rules are reached quickly, the
// framework's. Both are read once more in UTF-16, where a well-formed UTF-8
// pair must give exactly the tables it gave in UTF-8.
#include "Utf16Document.h"

#include <ql/ControlFactory.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Every entry of the application's and the framework's tables; a missing
// table is told apart from an empty one.
struct Outcome
{
    bool HasApplication = false;
    bool HasFramework = false;
    std::vector<std::pair<QL::WString, QL::WString>> Entries;

    bool operator==(const Outcome&) const = default;
};

Outcome Load(const std::string& application, const std::string& framework)
{
    QL::RCPtr<QL::LControlFactory> factory(new QL::LControlFactory(QL::WString(u"Fuzz")));
    factory->LoadStringDocuments(application.data(), application.size(), framework.data(), framework.size(), 0x0C04);
    Outcome outcome;
    const auto app = factory->GetApplicationStringTable();
    const auto work = factory->GetFrameworkStringTable();
    outcome.HasApplication = static_cast<bool>(app);
    outcome.HasFramework = static_cast<bool>(work);
    for (const auto& table : {app, work}) {
        if (!table)
            continue;
        for (const char16_t* prefix : {u"MENU_", u""}) {
            std::vector<QL::StringPair> entries;
            table->GetEntriesWithPrefix(QL::WString(prefix), entries);
            outcome.Entries.insert(outcome.Entries.end(), entries.begin(), entries.end());
        }
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Longer documents find nothing new and only slow the smoke run down.
    size = std::min<size_t>(size, 1024);
    const std::string application(reinterpret_cast<const char*>(data), size);
    const std::string framework =
        "<r><StringTable ID=\"Framework\"><String ID=\"MENU_K\">" + application + "</String></StringTable></r>";
    const Outcome given = Load(application, framework);
    // Little-endian always, big-endian for every other length (both orders
    // each time would double the smoke run).
    for (bool bigEndian : {false, true}) {
        if (bigEndian && size % 2 == 0)
            continue;
        const fuzz::Utf16Document wideApplication = fuzz::ToUtf16WithBom(data, size, bigEndian);
        const fuzz::Utf16Document wideFramework = fuzz::ToUtf16WithBom(framework.data(), framework.size(), bigEndian);
        const Outcome outcome = Load(wideApplication.Bytes, wideFramework.Bytes);
        if (wideApplication.SameAsInput && wideFramework.SameAsInput && !(outcome == given))
            std::abort();
    }
    return 0;
}
