#include <platform/resources/Resources.h>

#include "TestResources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace res = platform::resources;

std::vector<unsigned char> FileBytes(const std::string& relative)
{
    std::ifstream in(std::string(QL_RESOURCE_TEST_DATA) + "/" + relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<unsigned char> ResourceBytes(const res::Resource* resource)
{
    const auto* data = static_cast<const unsigned char*>(res::LockResource(resource));
    return {data, data + res::SizeofResource(&TestResources, resource)};
}

struct LookupCase {
    std::u16string name;
    std::u16string type;
    const char* file;  // null: not found
};

TEST(Resources, GeneratedModuleHoldsTheListedFilesByNameAndType)
{
    const LookupCase cases[] = {
        {u"APP_SKINS", u"QLXML", "Skins.xml"},
        {u"app_skins", u"qlxml", "Skins.xml"},  // letters compare without case
        {u"APP_STRINGS", u"QLXML", "Strings_utf16.xml"},
        {u"ALL_BYTES.BIN", u"GDIPLUS", "AllBytes.bin"},
        {u"EMPTY_BIN", u"GDIPLUS", "Empty.bin"},
        {u"#128", u"#3", "Skins.xml"},
        {u"#0128", u"#03", "Skins.xml"},  // numeric ids compare as numbers
        {u"/SPLASH PNG", u"GDIPLUS", "Empty.bin"},
        {u"APP_SKINS", u"GDIPLUS", nullptr},  // right name, wrong type
        {u"128", u"#3", nullptr},             // a text name is not an id
        {u"#128", u"3", nullptr},
        {u"#", u"#3", nullptr},
        {u"#65664", u"#3", nullptr},  // 128 + 65536 must not wrap onto 128
        {u"/SPLASH_PNG", u"GDIPLUS", nullptr},
        {u"APP_SKINS_", u"QLXML", nullptr},
        {u"", u"QLXML", nullptr},
        {u"APP_SKINS", u"", nullptr},
    };
    for (const LookupCase& c : cases) {
        const res::Resource* found = res::FindResource(&TestResources, c.name, c.type);
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()) + " / " + std::string(c.type.begin(), c.type.end()));
        if (!c.file) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(ResourceBytes(found), FileBytes(c.file));
    }
}

TEST(Resources, BytesAreAlignedAndFollowedByANul)
{
    for (uint32_t i = 0; i < TestResources.count; ++i) {
        const res::Resource& r = TestResources.resources[i];
        EXPECT_EQ(reinterpret_cast<uintptr_t>(r.data) % 16, 0u);
        EXPECT_EQ(r.data[r.size], 0u);
    }
    const res::Resource* empty = res::FindResource(&TestResources, u"EMPTY_BIN", u"GDIPLUS");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(res::SizeofResource(&TestResources, empty), 0u);
    // In place: two lookups give the same bytes, not copies.
    EXPECT_EQ(res::LockResource(res::FindResource(&TestResources, u"APP_SKINS", u"QLXML")),
              res::LockResource(res::FindResource(&TestResources, u"app_skins", u"QLXML")));
}

TEST(Resources, TheProgramModuleIsOnlyWhatWasRegistered)
{
    const res::Module* before = res::RegisterProgramModule(nullptr);
    EXPECT_EQ(res::GetProgramModule(), nullptr);
    EXPECT_EQ(res::FindResource(res::GetProgramModule(), u"APP_SKINS", u"QLXML"), nullptr);

    EXPECT_EQ(res::RegisterProgramModule(&TestResources), nullptr);
    EXPECT_EQ(res::GetProgramModule(), &TestResources);
    EXPECT_NE(res::FindResource(res::GetProgramModule(), u"APP_SKINS", u"QLXML"), nullptr);
    res::RegisterProgramModule(before);
}

TEST(Resources, NullArgumentsFindNothing)
{
    EXPECT_EQ(res::FindResource(nullptr, u"APP_SKINS", u"QLXML"), nullptr);
    EXPECT_EQ(res::SizeofResource(nullptr, nullptr), 0u);
    EXPECT_EQ(res::LockResource(nullptr), nullptr);
    const res::Module empty{"empty", nullptr, 0};
    EXPECT_EQ(res::FindResource(&empty, u"APP_SKINS", u"QLXML"), nullptr);
}

} // namespace
