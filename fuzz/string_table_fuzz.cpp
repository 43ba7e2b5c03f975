// The string-table reader on whole documents (UTF-8, UTF-16 and the rest)
// with the locale fallbacks: the input is the application's document, and,
// wrapped into a table where the text rules are reached quickly, the
// framework's.
#include <ql/ControlFactory.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Longer documents find nothing new and only slow the smoke run down.
    size = std::min<size_t>(size, 1024);
    const std::string wrapped = "<r><StringTable ID=\"Framework\"><String ID=\"MENU_K\">" +
                                std::string(reinterpret_cast<const char*>(data), size) + "</String></StringTable></r>";
    QL::RCPtr<QL::LControlFactory> factory(new QL::LControlFactory(QL::WString(u"Fuzz")));
    factory->LoadStringDocuments(data, size, wrapped.data(), wrapped.size(), 0x0C04);
    for (const auto& table : {factory->GetApplicationStringTable(), factory->GetFrameworkStringTable()}) {
        if (!table)
            continue;
        std::vector<QL::StringPair> entries;
        table->GetEntriesWithPrefix(QL::WString(u"MENU_"), entries);
    }
    return 0;
}
