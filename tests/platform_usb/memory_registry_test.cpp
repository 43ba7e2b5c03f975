#include <platform/registry/sim/MemoryRegistry.h>

#include <gtest/gtest.h>

namespace {

using namespace platform::registry;

TEST(MemoryRegistry, KeepsTheViewsApartAndJournalsWrites)
{
    MemoryRegistry registry;
    const KeyName view32{Hive::LocalMachine, "Software\\A\\B", false};
    const KeyName view64{Hive::LocalMachine, "Software\\A\\B", true};
    ASSERT_EQ(registry.CreateKey(view32), Status::Ok);
    EXPECT_EQ(registry.OpenKey(KeyName{Hive::LocalMachine, "SOFTWARE\\a", false}), Status::Ok);  // parents exist
    EXPECT_EQ(registry.OpenKey(view64), Status::NotFound);
    ASSERT_EQ(registry.SetValue(view32, "V", kTypeBinary, {1}), Status::Ok);
    uint32_t type = 0;
    std::vector<uint8_t> data;
    EXPECT_EQ(registry.QueryValue(view64, "V", type, data), Status::NotFound);
    EXPECT_EQ(registry.QueryValue(view32, "v", type, data), Status::Ok);
    ASSERT_EQ(registry.GetWrites().size(), 1u);
    EXPECT_EQ(registry.GetWrites()[0].name, "V");
}

TEST(MemoryRegistry, ARefusedHiveKeepsItsValues)
{
    MemoryRegistry registry;
    const KeyName key{Hive::LocalMachine, "Software", false};
    registry.Put(key, "V", kTypeBinary, {5});
    registry.RefuseWrites(Hive::LocalMachine);
    EXPECT_EQ(registry.CreateKey(key), Status::AccessDenied);
    EXPECT_EQ(registry.SetValue(key, "V", kTypeBinary, {6}), Status::AccessDenied);
    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_EQ(registry.QueryValue(key, "V", type, data), Status::Ok);
    EXPECT_EQ(data, std::vector<uint8_t>{5});
    EXPECT_TRUE(registry.GetWrites().empty());
}

} // namespace
