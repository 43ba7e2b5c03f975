// The ini-file reader on arbitrary bytes: it accepts or refuses without
// crashing, and whatever it accepts it writes back in a form it reads again
// to the same settings. The input is also read as a set of sections, keys and
// values that a plain model writes out as a settings file (escapes, quotes,
// blanks, comments and line ends as the format allows): reading that file
// must give exactly the model's values.
// fuzz-link: ini_core
#include "IniDocument.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

std::string Pick(FuzzedDataProvider& input, std::string_view alphabet, size_t minLength, size_t maxLength)
{
    std::string text;
    for (size_t n = input.ConsumeIntegralInRange<size_t>(minLength, maxLength); n > 0; --n)
        text += alphabet[input.ConsumeIntegralInRange<size_t>(0, alphabet.size() - 1)];
    return text;
}

// A name whose outer characters are not blanks.
std::string Name(FuzzedDataProvider& input, std::string_view inner)
{
    const std::string ends = "AZaz09_.-";
    std::string name = Pick(input, ends, 1, 1);
    const std::string middle = Pick(input, inner, 0, 6);
    if (!middle.empty())
        name += middle + Pick(input, ends, 1, 1);
    return name;
}

std::string Value(FuzzedDataProvider& input)
{
    static const std::vector<std::string> kPieces = {"a", "Z", "0", " ", "  ", "\t", "\n", "\r", "\\", "\"", "=",
                                                     ";", "#", "[", "]", "/", "\xC3\xA9", "\xE2\x82\xAC",
                                                     "\xF0\x9F\x8E\x9B"};
    std::string value;
    for (size_t n = input.ConsumeIntegralInRange<size_t>(0, 8); n > 0; --n)
        value += kPieces[input.ConsumeIntegralInRange<size_t>(0, kPieces.size() - 1)];
    return value;
}

std::string Written(FuzzedDataProvider& input, const std::string& value)
{
    std::string text;
    for (const char c : value) {
        switch (c) {
        case '\\': text += "\\\\"; break;
        case '\n': text += "\\n"; break;
        case '\r': text += "\\r"; break;
        case '\t': text += "\\t"; break;
        default: text += c;
        }
    }
    const bool mustQuote = !text.empty() && (text.front() == ' ' || text.back() == ' ' || text.front() == '"');
    if (mustQuote || input.ConsumeBool())
        text = '"' + text + '"';
    return text;
}

void CheckAgainstModel(FuzzedDataProvider& input)
{
    using Keys = std::vector<std::pair<std::string, std::string>>;
    std::vector<std::pair<std::string, Keys>> model(1);  // the top section first
    const std::string lineEnd = input.ConsumeBool() ? "\r\n" : "\n";
    const auto blank = [&] { return Pick(input, " \t", 0, 2); };
    std::string text;
    if (input.ConsumeBool())
        text += "; Fuzz settings 1" + lineEnd;
    for (int s = input.ConsumeIntegralInRange<int>(0, 4); s >= 0; --s) {
        auto& section = model.back();
        std::map<std::string, bool> used;
        for (int k = input.ConsumeIntegralInRange<int>(0, 5); k > 0; --k) {
            std::string key = Name(input, "AZaz09_. -");
            if (input.ConsumeBool())
                key += "[" + std::to_string(input.ConsumeIntegralInRange<int>(0, 12)) + "]";
            if (used[key])
                continue;
            used[key] = true;
            const std::string value = Value(input);
            section.second.emplace_back(key, value);
            text += blank() + key + blank() + "=" + blank() + Written(input, value) + blank() + lineEnd;
            if (input.ConsumeBool())
                text += blank() + (input.ConsumeBool() ? "; note" : "# note = [x]") + lineEnd;
            if (input.ConsumeBool())
                text += blank() + lineEnd;
        }
        if (s == 0)
            break;
        std::string name = Name(input, "AZaz09_. -/=;");
        bool seen = false;
        for (const auto& other : model)
            seen = seen || other.first == name;
        if (seen)
            break;
        model.emplace_back(name, Keys());
        text += blank() + "[" + name + "]" + blank() + lineEnd;
    }
    if (input.ConsumeBool() && !text.empty())
        text.resize(text.size() - lineEnd.size());  // no line end after the last line

    inifile::IniDocument document;
    std::string error;
    if (!document.Parse(text, error))
        std::abort();
    size_t keys = 0;
    for (const auto& section : document.Sections())
        for (const auto& entry : section.entries)
            keys += entry.IsComment() ? 0 : 1;
    size_t expected = 0;
    for (const auto& [name, entries] : model) {
        for (const auto& [key, value] : entries) {
            const std::string* read = document.Find(name, key);
            if (read == nullptr || *read != value)
                std::abort();
            ++expected;
        }
    }
    if (keys != expected)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    inifile::IniDocument document;
    std::string error;
    if (!document.Parse(std::string_view(reinterpret_cast<const char*>(data), size), error)) {
        if (error.empty())
            std::abort();  // a refusal always says why
    } else {
        const std::string written = document.Serialize("Fuzz", "1");
        inifile::IniDocument again;
        if (!again.Parse(written, error) || again.Serialize("Fuzz", "1") != written)
            std::abort();
    }

    FuzzedDataProvider input(data, size);
    CheckAgainstModel(input);
    return 0;
}
