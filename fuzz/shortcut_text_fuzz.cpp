// Shortcut and hot-key texts come from string tables: any text. Reading one
// never fails; a text written from modifier words and a key reads as a plain
// model of the rules says (modifier words anywhere and in any case; a "VKEY_"
// name running to the end; else the last character, typed with Alt when
// "ALT" is written); and a key-binding map loaded from a table of such texts
// finds, for every key it bound, a command bound to an equal key.
#include <ql/KeyBindingMap.h>
#include <ql/KeyCode.h>
#include <ql/StringTable.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using QL::KeyCode;

struct NamedKey
{
    const char16_t* name;
    uint32_t code;
};
const NamedKey kNamedKeys[] = {{u"VKEY_RETURN", 13}, {u"VKEY_TAB", 9},     {u"VKEY_ESCAPE", 27}, {u"VKEY_SPACE", 32},
                               {u"VKEY_DELETE", 46}, {u"VKEY_F1", 0x70},   {u"VKEY_F12", 0x7B},  {u"VKEY_A", 'A'},
                               {u"VKEY_9", '9'},     {u"VKEY_PAGEUP", 33}, {u"VKEY_NUMPAD0", 0x60}};

std::u16string AnyCase(FuzzedDataProvider& input, const std::u16string& word)
{
    std::u16string out = word;
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z' && input.ConsumeBool())
            c = static_cast<char16_t>(c - u'A' + u'a');
    return out;
}

void CheckAgainstModel(FuzzedDataProvider& input)
{
    static const char16_t* const kWords[] = {u"CTRL", u"ALT", u"SHIFT", u"COMMAND"};
    static const uint32_t kFlags[] = {QL::KEYSTATE_CTRL, QL::KEYSTATE_ALT, QL::KEYSTATE_SHIFT, QL::KEYSTATE_CMD};
    static const char16_t* const kSeparators[] = {u"+", u" + ", u"-", u""};
    std::u16string text;
    uint32_t flags = 0;
    for (int w = 0; w < 4; ++w) {
        if (!input.ConsumeBool())
            continue;
        text += AnyCase(input, kWords[w]) + kSeparators[input.ConsumeIntegralInRange<int>(0, 3)];
        flags |= kFlags[w];
    }
    KeyCode expected;
    if (input.ConsumeBool()) {
        const NamedKey& key = kNamedKeys[input.ConsumeIntegralInRange<size_t>(0, std::size(kNamedKeys) - 1)];
        text += key.name;
        expected = KeyCode(key.code, true, 0, flags);
    } else {
        // A character that cannot be taken for a modifier word, a name or a number.
        const char16_t c = static_cast<char16_t>(input.ConsumeIntegralInRange<uint32_t>(0x21, 0xD7FF));
        if (c == u'[')
            return;
        text += c;
        expected = KeyCode(c, flags & QL::KEYSTATE_ALT);
    }
    const KeyCode read = KeyCode::FromShortcutText(QL::WString(text.c_str()));
    if (read.Code != expected.Code || read.SideModifiers != expected.SideModifiers)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // A table of bindings "K.<n>.<command>" whose texts are the input's.
    QL::RCPtr<QL::LStringTable> table(new QL::LStringTable());
    for (int n = 0; input.remaining_bytes() > 0 && n < 16; ++n) {
        const std::u16string raw = [&] {
            std::u16string text;
            for (size_t length = input.ConsumeIntegralInRange<size_t>(0, 24); length > 0; --length)
                text += static_cast<char16_t>(input.ConsumeIntegral<uint16_t>() % 0x100 == 0 ? u'['
                                                                                            : input.ConsumeIntegral<uint16_t>());
            return text;
        }();
        const KeyCode key = KeyCode::FromShortcutText(QL::WString(raw.c_str()));  // never fails
        (void)KeyCode::ToDisplayString(key);
        const std::string command = "K." + std::to_string(n) + ".C" + std::to_string(n % 5);
        table->SetString(QL::WString(std::u16string(command.begin(), command.end()).c_str()), QL::WString(raw.c_str()));
    }
    QL::LKeyBindingMap map;
    if (map.LoadFromStringTable(table, QL::WString(u"K")) != S_OK)
        std::abort();
    for (int c = 0; c < 5; ++c) {
        const std::u16string command = u"C" + std::u16string(1, static_cast<char16_t>(u'0' + c));
        const QL::Array<KeyCode> keys = map.GetKeysForCommand(QL::WString(command.c_str()));
        for (uint32_t i = 0; i < keys.GetCount(); ++i)
            if (map.FindCommand(keys[i]).IsEmpty())
                std::abort();
    }

    CheckAgainstModel(input);
    return 0;
}
