// Registry keys over the in-memory registry: texts as text values, other
// values in the binary form, keys made when missing, views kept apart.
#include "Engine/USB_DFU/RegistryKey.h"

#include "UsbEngineTestSupport.h"

#include <gtest/gtest.h>

namespace {

using platform::registry::Hive;
using platform::registry::KeyName;
using QL::LRegistryKey;
using QL::VariantEx;
using QL::WString;

class RegistryKeyTest : public ::testing::Test
{
protected:
    std::shared_ptr<platform::registry::MemoryRegistry> m_registry =
        std::make_shared<platform::registry::MemoryRegistry>();
    platform::registry::ScopedRegistry m_scoped{m_registry};
};

TEST_F(RegistryKeyTest, ABooleanIsStoredAsItsThirteenByteForm)
{
    const auto key = LRegistryKey::Create(2, WString(u"Software\\Corvane\\FirmwareUpdate"), false);
    VariantEx on;
    const uint8_t one = 1;
    on.Set(QL::Variant::TypeBool, &one, 1);
    ASSERT_EQ(key->SetValue(WString(u"SuppressAutoUpdates"), on), S_OK);
    const auto writes = m_registry->GetWrites();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].type, platform::registry::kTypeBinary);
    EXPECT_EQ(writes[0].data, (std::vector<uint8_t>{0x0D, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_FALSE(key->IsOpen());  // an access that opened the key closes it

    VariantEx back;
    ASSERT_EQ(key->GetValue(WString(u"suppressautoupdates"), back), S_OK);
    EXPECT_EQ(back.GetType(), QL::Variant::TypeBool);
    EXPECT_TRUE(back.ToBool());
}

TEST_F(RegistryKeyTest, TextsAreTextValues)
{
    const auto key = LRegistryKey::Create(1, WString(u"Software\\T"), false);
    VariantEx text;
    text.SetString(WString(u"1.0.3"));
    ASSERT_EQ(key->SetValue(WString(u"DisplayVersion"), text), S_OK);
    EXPECT_EQ(m_registry->GetWrites()[0].type, platform::registry::kTypeString);
    EXPECT_EQ(m_registry->GetWrites()[0].data, (std::vector<uint8_t>{'1', 0, '.', 0, '0', 0, '.', 0, '3', 0, 0, 0}));
    VariantEx back;
    ASSERT_EQ(key->GetValue(WString(u"DisplayVersion"), back), S_OK);
    EXPECT_EQ(back.GetType(), QL::Variant::TypeText);
    EXPECT_EQ(usbtest::Utf8(back.ToString()), "1.0.3");
}

TEST_F(RegistryKeyTest, StoredTextsEndAtTheirBytes)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* text;
    };
    const Case cases[] = {
        {"with its end", {'a', 0, 'b', 0, 0, 0}, "ab"},
        {"without an end", {'a', 0, 'b', 0}, "ab"},
        {"odd last byte", {'a', 0, 'b'}, "a"},
        {"end inside", {'a', 0, 0, 0, 'b', 0}, "a"},
        {"nothing", {}, ""},
    };
    const KeyName name{Hive::LocalMachine, "Software\\S", false};
    const auto key = LRegistryKey::Create(2, WString(u"Software\\S"), false);
    for (const Case& c : cases) {
        m_registry->Put(name, "V", platform::registry::kTypeString, c.bytes);
        VariantEx value;
        ASSERT_EQ(key->GetValue(WString(u"V"), value), S_OK) << c.name;
        EXPECT_STREQ(value.GetCString(), c.text) << c.name;
    }
}

TEST_F(RegistryKeyTest, ValuesThatAreNoBinaryFormLeaveTheValueAlone)
{
    const KeyName name{Hive::LocalMachine, "Software\\D", false};
    m_registry->Put(name, "Dword", platform::registry::kTypeDword, {1, 0, 0, 0});
    const auto key = LRegistryKey::Create(2, WString(u"Software\\D"), false);
    VariantEx value;
    EXPECT_EQ(key->GetValue(WString(u"Dword"), value), S_OK);
    EXPECT_EQ(value.GetType(), QL::Variant::TypeEmpty);
    EXPECT_EQ(key->GetValue(WString(u"Missing"), value), E_FAIL);
}

TEST_F(RegistryKeyTest, OpeningAndHives)
{
    m_registry->Put(KeyName{Hive::CurrentUser, "Software\\K", true}, "V", platform::registry::kTypeBinary, {});
    const auto key64 = LRegistryKey::Create(1, WString(u"Software\\K"), true);
    EXPECT_EQ(key64->Open(), S_OK);
    EXPECT_EQ(key64->Open(), S_FALSE);
    EXPECT_TRUE(key64->IsOpen());
    // The other view has no such key.
    EXPECT_EQ(LRegistryKey::Create(1, WString(u"Software\\K"), false)->Open(), E_FAIL);
    // A hive index outside 0 to 3 is no hive.
    const auto noHive = LRegistryKey::Create(4, WString(u"Software\\K"), false);
    VariantEx value;
    EXPECT_EQ(LRegistryKey::GetRootKey(4), -1);
    EXPECT_EQ(noHive->Open(), E_FAIL);
    EXPECT_EQ(noHive->GetValue(WString(u"V"), value), E_FAIL);
    EXPECT_EQ(noHive->SetValue(WString(u"V"), value), E_FAIL);
}

TEST_F(RegistryKeyTest, ARefusedWriteIsAFailureAndKeepsTheOldValue)
{
    const KeyName name{Hive::LocalMachine, "Software\\R", false};
    m_registry->Put(name, "V", platform::registry::kTypeString, {'o', 0, 0, 0});
    m_registry->RefuseWrites(Hive::LocalMachine);
    const auto key = LRegistryKey::Create(2, WString(u"Software\\R"), false);
    VariantEx value;
    value.SetString("new");
    EXPECT_EQ(key->SetValue(WString(u"V"), value), E_FAIL);
    ASSERT_EQ(key->GetValue(WString(u"V"), value), S_OK);
    EXPECT_STREQ(value.GetCString(), "o");
}

} // namespace
