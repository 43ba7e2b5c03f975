// Registry values are files that anything may have written: any bytes under
// any name. Read through the updater's registry key, a value must be what a
// plain model reads: nothing from a file shorter than its four-byte type; a
// text (type 1) up to its first NUL unit, never past the bytes stored; any
// other type as the typed value's binary form, or the value left as it was.
// A value read is written back and reads again the same, under a name in any
// letter case; no name leaves its key's folder.
// fuzz-link: updater_usb_engine
#include "Engine/USB_DFU/RegistryKey.h"
#include "Engine/USB_DFU/VariantEx.h"

#include <platform/registry/linux/FileRegistry.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;

bool SoundUtf16(std::u16string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return false;
            ++i;
        } else if (text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

const int32_t kMark = 0x5EED;

// Two values alike: the same type and the same content (a byte value's text
// is its buffer's address, so its bytes are compared instead).
bool SameValue(const QL::VariantEx& a, const QL::VariantEx& b)
{
    if (a.GetType() != b.GetType())
        return false;
    uint32_t sizeA = 0, sizeB = 0;
    const void* dataA = a.GetData(sizeA);
    const void* dataB = b.GetData(sizeB);
    switch (a.GetType()) {
    case QL::Variant::TypeBytesRef:
    case QL::Variant::TypeBytesRef2:
    case QL::Variant::TypeBytes:
    case QL::Variant::TypeBytesOther:
        return sizeA == sizeB && (sizeA == 0 || std::memcmp(dataA, dataB, sizeA) == 0);
    default:
        return a.ToString() == b.ToString();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const struct Tree
    {
        fs::path path;
        Tree()
        {
            char pattern[] = "/tmp/registry_fuzz_XXXXXX";
            path = ::mkdtemp(pattern);
        }
        ~Tree() { fs::remove_all(path); }
    } tree;
    static auto registry = std::make_shared<reg::FileRegistry>(reg::FileRegistry::OptionsBelow(tree.path.string()));
    static reg::ScopedRegistry installed(registry);

    FuzzedDataProvider input(data, size);
    // The name as wide text (a byte per character); the registry sees it in UTF-8.
    std::u16string wide;
    for (const char c : input.ConsumeRandomLengthString(24))
        if (c != 0)
            wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    const QL::WString wideName(wide.c_str());
    const std::string name = QL::ToUTF8String(wideName);
    const std::vector<uint8_t> bytes = input.ConsumeRemainingBytes<uint8_t>();

    const reg::KeyName key{reg::Hive::CurrentUser, "Software\\Fuzz", false};
    if (registry->CreateKey(key) != reg::Status::Ok)
        std::abort();
    const std::string folder = registry->KeyFolder(key);
    const std::string file = reg::FileRegistry::ValueFileName(name);
    if (file.empty() || file == "." || file == ".." || file.find('/') != std::string::npos)
        std::abort();
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder + "/" + file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                               static_cast<std::streamsize>(bytes.size()));

    auto registryKey = QL::LRegistryKey::Create(1, QL::WString(u"Software\\Fuzz"), false);
    QL::VariantEx value;
    value.Set(QL::Variant::TypeInt32, &kMark, sizeof kMark);
    const QLRESULT result = registryKey->GetValue(wideName, value);
    if (bytes.size() < 4) {
        if (result >= 0 || value.GetType() != QL::Variant::TypeInt32 || value.ToInt32() != kMark)
            std::abort();
        return 0;
    }
    if (result != S_OK)
        std::abort();
    const uint32_t type = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    if (type == reg::kTypeString) {
        std::u16string text;
        for (size_t i = 4; i + 1 < bytes.size(); i += 2) {
            const char16_t unit = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
            if (unit == 0)
                break;
            text += unit;
        }
        const QL::WString read = value.ToString();
        if (value.GetType() != QL::Variant::TypeText || !SoundUtf16(read.View()) ||
            (SoundUtf16(text) && read.View() != text))
            std::abort();
    } else {
        QL::VariantEx expected;
        expected.Set(QL::Variant::TypeInt32, &kMark, sizeof kMark);
        (void)expected.FromBinary(bytes.data() + 4, static_cast<uint32_t>(bytes.size() - 4));
        if (!SameValue(value, expected))
            std::abort();
    }

    // Written back and read again, the name in other letters' case.
    std::u16string otherCase = wide;
    for (char16_t& c : otherCase)
        c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    const bool writable = !(value.GetType() == QL::Variant::TypeEmpty);
    if (writable && registryKey->SetValue(wideName, value) == S_OK) {
        QL::VariantEx again;
        if (registryKey->GetValue(QL::WString(otherCase.c_str()), again) != S_OK || !SameValue(again, value))
            std::abort();
    }
    return 0;
}
