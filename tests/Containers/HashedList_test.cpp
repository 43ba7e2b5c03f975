#include <ql/HashedList.h>
#include <ql/RCPtrMap.h>

#include <gtest/gtest.h>

#include <vector>

namespace ContainersTest {

struct Font : public virtual QL::LRefCountedObject {
    static inline int alive = 0;
    QL::WString name;
    explicit Font(const char16_t* n) : name(n) { ++alive; }
    ~Font() override { --alive; }
    QL::WString ToString() const override { return name; }
};

struct FontFile : public virtual QL::LRefCountedObject {
    static inline int alive = 0;
    int id;
    explicit FontFile(int i) : id(i) { ++alive; }
    ~FontFile() override { --alive; }
};

// A copied record keyed by its first field, as the glyph records are.
struct Glyph {
    int32_t id;
    float advance;
    static int32_t GetUniqueID(const Glyph& glyph) { return glyph.id; }
};

} // namespace ContainersTest

namespace {

using ContainersTest::Font;
using ContainersTest::FontFile;
using ContainersTest::Glyph;

// Keyed by the value itself, bucket from bits 4 to 11: the caches' index.
using IntList = QL::HashedList<int32_t, int32_t, &QL::GetSelf<int32_t>, 8, &QL::GetBits<8, 4, int32_t>>;
using GlyphList = QL::HashedList<Glyph, int32_t, &Glyph::GetUniqueID, 8, &QL::GetBits<8, 0, int32_t>>;
using FontMap = QL::RCPtrMap<Font, FontFile, 8>;

TEST(HashedListBits, TakeTheNamedBits)
{
    struct Case {
        uint32_t got, expected;
    } cases[] = {
        {QL::GetBits<8, 4, int32_t>(0x1234), 0x23},
        {QL::GetBits<8, 0, int32_t>(0x1234), 0x34},
        {QL::GetBits<8, 4, int32_t>(-1), 0xFF},
        {QL::GetBits<8, 4, int32_t>(0x7FFFF00F), 0x00},
        {QL::GetBits<8, 4, uintptr_t>(uintptr_t{0xABCDE0}), 0xDE},
        {QL::GetBits<8, 0, int32_t>(-2147483647 - 1), 0x00},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST(HashedList, InsertReplacesTheValueOfAKnownKey)
{
    GlyphList glyphs;
    EXPECT_TRUE(glyphs.Insert({65, 7.0f}));
    EXPECT_EQ(glyphs.GetCount(), 1u);
    EXPECT_FALSE(glyphs.Insert({65, 9.5f}));
    EXPECT_EQ(glyphs.GetCount(), 1u);
    const Glyph* found = glyphs.Find(65);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->advance, 9.5f);
    EXPECT_TRUE(glyphs.Insert({65 + 256, 1.0f}));  // same bucket, another key
    EXPECT_EQ(glyphs.Find(65)->advance, 9.5f);
    EXPECT_EQ(glyphs.GetBucketCount(65), 2u);
}

TEST(HashedList, FindOfAnAbsentKeyReturnsTheDefaultItself)
{
    IntList list;
    const int32_t fallback = 5;
    EXPECT_EQ(list.Find(42, &fallback), &fallback);
    EXPECT_EQ(list.Find(42), nullptr);
    list.Insert(0x10);
    EXPECT_EQ(list.Find(0x1010, &fallback), &fallback);  // same bucket, other key
    EXPECT_EQ(*list.Find(0x10, &fallback), 0x10);
}

// Keys differing only above bit 11 share a bucket and are told apart.
TEST(HashedList, CollidingKeysStayDistinctThroughInsertFindRemove)
{
    IntList list;
    const int32_t keys[] = {0x120, 0x1120, 0x7120, -0xEE0, 0x10120};
    for (int32_t k : keys) {
        ASSERT_EQ(IntList::BucketOf(k), IntList::BucketOf(keys[0])) << k;
        EXPECT_TRUE(list.Insert(k));
    }
    EXPECT_EQ(list.GetCount(), 5u);
    EXPECT_EQ(list.GetBucketCount(IntList::BucketOf(0x120)), 5u);

    struct Step {
        int32_t remove;
        bool removed;
        std::vector<int32_t> present;
        std::vector<int32_t> absent;
    } steps[] = {
        {0x7120, true, {0x120, 0x1120, -0xEE0, 0x10120}, {0x7120}},
        {0x7120, false, {0x120, 0x1120, -0xEE0, 0x10120}, {0x7120}},
        {0x120, true, {0x1120, -0xEE0, 0x10120}, {0x120, 0x7120}},
        {0x10120, true, {0x1120, -0xEE0}, {0x10120}},
        {0x2120, false, {0x1120, -0xEE0}, {0x2120}},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(list.Remove(s.remove), s.removed) << s.remove;
        EXPECT_EQ(list.GetCount(), s.present.size());
        for (int32_t k : s.present) {
            ASSERT_NE(list.Find(k), nullptr) << k;
            EXPECT_EQ(*list.Find(k), k);
        }
        for (int32_t k : s.absent)
            EXPECT_EQ(list.Find(k), nullptr) << k;
    }
}

TEST(HashedList, RemoveAllEmptiesEveryBucketAndReleasesValues)
{
    using PtrList = QL::HashedList<QL::RCPtr<FontFile>, int32_t, [](const QL::RCPtr<FontFile>& f) { return f->id; }, 8,
                                   &QL::GetBits<8, 4, int32_t>>;
    {
        PtrList list;
        for (int i = 0; i < 600; ++i)
            list.Insert(QL::RCPtr<FontFile>(new FontFile(i * 16)));
        EXPECT_EQ(FontFile::alive, 600);
        EXPECT_TRUE(list.Remove(16));
        EXPECT_EQ(FontFile::alive, 599);  // its pair went, and the value with it
        EXPECT_EQ(list.RemoveAll(), 0);
        EXPECT_EQ(list.GetCount(), 0u);
        for (uint32_t b = 0; b < PtrList::BucketCount; ++b)
            EXPECT_EQ(list.GetBucketCount(b), 0u);
        EXPECT_EQ(FontFile::alive, 0);
        list.Insert(QL::RCPtr<FontFile>(new FontFile(1)));
    }
    EXPECT_EQ(FontFile::alive, 0);  // destruction releases the rest
}

TEST(HashedList, PairTextIsTheKeyTypeName)
{
    EXPECT_EQ(IntList::Pair::Create(7, 0)->ToString(), QL::WString("int"));
    EXPECT_EQ(IntList::Pair::Create(-123456, 9)->ToString(), QL::WString("int"));
    EXPECT_EQ(GlyphList::Pair::Create(1, Glyph{1, 0})->ToString(), QL::WString("int"));
}

class FontMapTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        EXPECT_EQ(Font::alive, 0);
        EXPECT_EQ(FontFile::alive, 0);
    }
};

TEST_F(FontMapTest, GetValueBeforeAndAfterSetValue)
{
    FontMap map;
    QL::ConstRCPtr<Font> font(new Font(u"Arial"));
    const QL::RCPtr<FontFile>* missing = map.GetValue(font);
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(*missing);

    QL::RCPtr<FontFile> info(new FontFile(1));
    EXPECT_TRUE(map.SetValue(font, info));
    EXPECT_EQ(map.GetValue(font)->Get(), info.Get());
    EXPECT_EQ(font->GetRefCount(), 2);  // the pair holds the key

    QL::RCPtr<FontFile> other(new FontFile(2));
    EXPECT_FALSE(map.SetValue(font, other));
    EXPECT_EQ(map.GetValue(font)->Get(), other.Get());
    EXPECT_EQ(info->GetRefCount(), 1);  // the old pair was released
    EXPECT_EQ(map.GetCount(), 1u);

    EXPECT_TRUE(map.RemoveKey(font));
    EXPECT_FALSE(map.RemoveKey(font));
    EXPECT_EQ(font->GetRefCount(), 1);
    EXPECT_FALSE(*map.GetValue(font));
}

TEST_F(FontMapTest, KeysAreIdentitiesNotContents)
{
    FontMap map;
    QL::ConstRCPtr<Font> a(new Font(u"Tahoma"));
    QL::ConstRCPtr<Font> b(new Font(u"Tahoma"));
    EXPECT_TRUE(map.SetValue(a, QL::RCPtr<FontFile>(new FontFile(1))));
    EXPECT_TRUE(map.SetValue(b, QL::RCPtr<FontFile>(new FontFile(2))));
    EXPECT_EQ((*map.GetValue(a))->id, 1);
    EXPECT_EQ((*map.GetValue(b))->id, 2);

    const auto* entry = map.FindEntry(QL::ConstRCPtr<QL::LRefCountedObject>(a));
    ASSERT_TRUE(*entry);
    EXPECT_EQ((*entry)->GetKey().Get(), a.Get());
    EXPECT_EQ((*entry)->ToString(), QL::WString(u"Tahoma"));  // the key's own text
}

TEST_F(FontMapTest, ManyKeysSharingBucketsAreAllFound)
{
    // More keys than buckets: some must share one.
    FontMap map;
    std::vector<QL::ConstRCPtr<Font>> fonts;
    for (int i = 0; i < 700; ++i) {
        fonts.emplace_back(new Font(u"F"));
        EXPECT_TRUE(map.SetValue(fonts.back(), QL::RCPtr<FontFile>(new FontFile(i))));
    }
    EXPECT_EQ(map.GetCount(), 700u);
    for (int i = 0; i < 700; i += 2)
        EXPECT_TRUE(map.RemoveKey(fonts[i]));
    for (int i = 0; i < 700; ++i) {
        const QL::RCPtr<FontFile>* value = map.GetValue(fonts[i]);
        if (i % 2 == 0)
            EXPECT_FALSE(*value) << i;
        else
            EXPECT_EQ((*value)->id, i);
    }
    EXPECT_EQ(map.GetCount(), 350u);
    map.RemoveAll();
}

TEST_F(FontMapTest, MissingKeysShareOneReadOnlyNull)
{
    FontMap map;
    QL::ConstRCPtr<Font> a(new Font(u"A"));
    QL::ConstRCPtr<Font> b(new Font(u"B"));
    EXPECT_EQ(map.GetValue(a), map.GetValue(b));
    EXPECT_EQ(map.GetValue(nullptr), map.GetValue(a));
    static_assert(std::is_same_v<decltype(map.GetValue(a)), const QL::RCPtr<FontFile>*>);
}

} // namespace
