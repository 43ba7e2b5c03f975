// The string-table reader on whole documents (UTF-8, UTF-16 and the rest)
// with the locale fallbacks: the input is the application's document, and,
// wrapped into a table where the text rules are reached quickly, the
// framework's. Both are read once more in UTF-16, where a well-formed UTF-8
// pair must give exactly the tables it gave in UTF-8. Then the input is read
// as tables of texts that a model writes out as a pair of documents (texts in
// several locales, each written in one of XML's many forms): the tables read
// must hold exactly the model's texts of the locale asked for.
#include "Utf16Document.h"
#include "XmlModel.h"

#include <ql/ControlFactory.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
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

using Table = std::map<std::u16string, std::u16string>;

// One table's document body: its strings with the text of the locale asked
// for and of another locale, in either order.
std::string TableBody(FuzzedDataProvider& input, const std::string& id, int minStrings, Table& model)
{
    std::string body = "<StringTable ID=\"" + id + "\">";
    for (int n = input.ConsumeIntegralInRange<int>(minStrings, 6); n > 0; --n) {
        const fuzz::ModelText key = fuzz::MakeModelText(input, 6);
        const std::string serial = "K" + std::to_string(model.size()) + ".";
        std::u16string keyText(serial.begin(), serial.end());
        keyText += key.Text;
        const fuzz::ModelText text = fuzz::MakeModelText(input, 24);
        const fuzz::ModelText other = fuzz::MakeModelText(input, 8);
        model[keyText] = text.Text;
        const std::string wanted = "<Locale LCID=\"" + std::string(input.ConsumeBool() ? "0x0409" : "1033") + "\">" +
                                   text.Xml + "</Locale>";
        const std::string unwanted = "<Locale LCID=\"0x0407\">" + other.Xml + "</Locale>";
        body += "<String ID=\"" + serial + key.Attribute + "\">" +
                (input.ConsumeBool() ? wanted + unwanted : unwanted + wanted) + "</String>";
    }
    return body + "</StringTable>";
}

Table Entries(const QL::ConstRCPtr<QL::LStringTable>& table)
{
    Table entries;
    if (!table)
        return {{u"<no table>", u""}};
    std::vector<QL::StringPair> pairs;
    table->GetEntriesWithPrefix(QL::WString(u""), pairs);
    for (const auto& [key, text] : pairs)
        entries[std::u16string(key.View())] = std::u16string(text.View());
    return entries;
}

void CheckAgainstModel(FuzzedDataProvider& input)
{
    // The application's table has a text of the locale asked for, or the
    // framework's would be read in the fallback locale the application's
    // search ended with.
    Table application, framework;
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>";
    const std::string applicationDocument =
        head + "<Application Name=\"Fuzz\">" + TableBody(input, "|Fuzz", 1, application) + "</Application></Root>";
    const std::string frameworkDocument = head + TableBody(input, "Framework", 0, framework) + "</Root>";
    QL::RCPtr<QL::LControlFactory> factory(new QL::LControlFactory(QL::WString(u"Fuzz")));
    factory->LoadStringDocuments(applicationDocument.data(), applicationDocument.size(), frameworkDocument.data(),
                                 frameworkDocument.size(), 0x0409);
    if (Entries(factory->GetApplicationStringTable()) != application ||
        Entries(factory->GetFrameworkStringTable()) != framework)
        std::abort();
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

    FuzzedDataProvider input(data, size);
    CheckAgainstModel(input);
    return 0;
}
