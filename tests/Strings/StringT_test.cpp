// Sharing, locking, construction, comparison and conversion of the strings.
#include <ql/StringT.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

using QL::NString;
using QL::WString;

int32_t RefCount(const WString& s)
{
    return s.GetCharacterBuffer()->GetRefCount();
}
uint32_t BufferBytes(const WString& s)
{
    return s.GetCharacterBuffer()->GetSize();
}
bool Shares(const WString& a, const WString& b)
{
    return a.GetCharacterBuffer().Get() == b.GetCharacterBuffer().Get();
}

// ---- copy-on-write -----------------------------------------------------------

// A narrow string over a counted byte buffer: the text ends at the first NUL;
// the buffer is shared only when the string can hold it as its own.
TEST(StringOverBuffer, EndsAtTheFirstNulAndSharesWhatItCan)
{
    struct Case {
        std::string bytes;
        bool unshareable;
        const char* text;
        bool shared;
    };
    const Case cases[] = {
        {std::string("abc\0", 4), false, "abc", true},
        {std::string("ab\0cd\0", 6), false, "ab", false},
        {std::string("abc", 3), false, "abc", false},
        {std::string("\0xyz", 4), false, "", false},
        {std::string(), false, "", false},
        {std::string("abc\0", 4), true, "abc", false},
    };
    for (const Case& c : cases) {
        const QL::ConstRCPtr<QL::LIBuffer> buffer = QL::StringBuffer::Create(static_cast<uint32_t>(c.bytes.size()));
        if (!c.bytes.empty())
            std::memcpy(buffer->GetBytes(), c.bytes.data(), c.bytes.size());
        if (c.unshareable)
            buffer->SetUnshareable(true);
        const NString text(buffer);
        EXPECT_STREQ(c.text, text.c_str()) << c.bytes.size();
        EXPECT_EQ(static_cast<int32_t>(std::strlen(c.text)), text.GetLength());
        EXPECT_EQ(c.shared, text.GetCharacterBuffer().Get() == buffer.Get()) << c.text;
        EXPECT_FALSE(text.IsLocked());
    }
    EXPECT_STREQ("", NString(QL::ConstRCPtr<QL::LIBuffer>()).c_str());
}

// A change to the string never writes into the buffer it shares.
TEST(StringOverBuffer, ChangesLeaveTheSharedBufferAlone)
{
    const QL::ConstRCPtr<QL::LIBuffer> buffer = QL::StringBuffer::Create(4);
    std::memcpy(buffer->GetBytes(), "abc", 4);
    NString text(buffer);
    ASSERT_EQ(text.GetCharacterBuffer().Get(), buffer.Get());
    text += NString("d");
    NString writer(buffer);
    char* locked = writer.Lock(0);
    ASSERT_NE(nullptr, locked);
    locked[0] = 'X';
    writer.Unlock();
    EXPECT_EQ(NString("Xbc"), writer);
    EXPECT_STREQ("abc", buffer->GetBytes());
    EXPECT_EQ(NString("abcd"), text);
}

TEST(StringSharing, CopiesShareOneBufferUntilOneChanges)
{
    WString a(u"abc");
    EXPECT_EQ(RefCount(a), 1);
    EXPECT_EQ(BufferBytes(a), 4u * 2);  // exactly length + 1 units

    WString b(a);
    EXPECT_TRUE(Shares(a, b));
    EXPECT_EQ(RefCount(a), 2);

    b.Append(WString(u"d"));
    EXPECT_FALSE(Shares(a, b));
    EXPECT_EQ(a, u"abc");
    EXPECT_EQ(b, u"abcd");
    EXPECT_EQ(RefCount(a), 1);
}

TEST(StringSharing, AssignmentSharesAndReleasesTheOldBuffer)
{
    WString a(u"one");
    WString b(u"two");
    const QL::ConstRCPtr<QL::LIBuffer> oldOfB = b.GetCharacterBuffer();
    EXPECT_EQ(oldOfB->GetRefCount(), 2);
    b = a;
    EXPECT_TRUE(Shares(a, b));
    EXPECT_EQ(oldOfB->GetRefCount(), 1);  // only our probe holds it now
    b = b;                                // self-assignment changes nothing
    EXPECT_EQ(b, u"one");
}

TEST(StringSharing, AppendGrowsInPlaceWhenAlone)
{
    WString a(u"abc");
    const QL::LIBuffer* before = a.GetCharacterBuffer().Get();
    a += WString(u"def");
    EXPECT_EQ(a.GetCharacterBuffer().Get(), before);  // the same buffer object, resized
    EXPECT_EQ(a, u"abcdef");
    EXPECT_FALSE(a.IsLocked());
    EXPECT_EQ(BufferBytes(a), 7u * 2);
}

TEST(StringSharing, EmptyStringsShareOneBufferAndNeverAllocate)
{
    WString a;
    WString b(u"");
    WString c(char16_t(0));
    WString d(u"x");
    d.Clear();
    EXPECT_TRUE(Shares(a, b));
    EXPECT_TRUE(Shares(a, c));
    EXPECT_TRUE(Shares(a, d));
    EXPECT_TRUE(Shares(a, WString::Empty()));
    EXPECT_EQ(a.GetLength(), 0);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(NString().GetLength(), 0);
    EXPECT_EQ(NString().GetCharacterBuffer()->GetSize(), 1u);
}

TEST(StringSharing, MovedFromStringIsEmpty)
{
    WString a(u"abc");
    WString b(std::move(a));
    EXPECT_EQ(b, u"abc");
    EXPECT_TRUE(a.IsEmpty());  // NOLINT: a moved-from string is empty
    a = std::move(b);
    EXPECT_EQ(a, u"abc");
    EXPECT_TRUE(b.IsEmpty());  // NOLINT
}

// ---- locking -------------------------------------------------------------------

TEST(StringLock, LockZeroGivesRoomForTheTextAndUnlockTrims)
{
    WString s(u"abc");
    char16_t* p = s.Lock(0);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(s.IsLocked());
    EXPECT_EQ(std::u16string(p), u"abc");
    EXPECT_EQ(BufferBytes(s), 4u * 2);
    EXPECT_EQ(s.Lock(10), nullptr);  // one lock at a time
    p[0] = u'x';
    p[1] = u'y';
    p[2] = 0;
    EXPECT_EQ(s.GetLength(), 2);  // locked: up to the first NUL
    EXPECT_EQ(s.Unlock(), 0);
    EXPECT_EQ(s, u"xy");
    EXPECT_EQ(BufferBytes(s), 3u * 2);
    EXPECT_EQ(s.Unlock(), 1);
}

TEST(StringLock, LockingASharedStringLeavesTheOtherIntact)
{
    WString a(u"shared");
    WString b(a);
    char16_t* p = b.Lock(20);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(Shares(a, b));
    EXPECT_EQ(std::u16string(p), u"shared");  // text kept, rest zero
    EXPECT_EQ(p[19], 0);
    std::memcpy(p, u"changed!", 9 * sizeof(char16_t));
    b.Unlock();
    EXPECT_EQ(a, u"shared");
    EXPECT_EQ(b, u"changed!");
}

TEST(StringLock, EmptyStringIsCopiedNeverWrittenInPlace)
{
    WString empty;
    char16_t* p = empty.Lock(8);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(Shares(empty, WString::Empty()));
    std::memcpy(p, u"filled", 7 * sizeof(char16_t));
    EXPECT_EQ(empty.Unlock(), 0);
    EXPECT_EQ(empty, u"filled");
    EXPECT_TRUE(WString().IsEmpty());
    EXPECT_TRUE(WString::Empty().IsEmpty());
}

TEST(StringLock, UnlockOfAnEmptyTextSharesTheEmptyBuffer)
{
    WString s(u"abc");
    s.Lock(0)[0] = 0;
    EXPECT_EQ(s.Unlock(), 0);
    EXPECT_TRUE(Shares(s, WString()));
}

TEST(StringLock, CopiesOfALockedStringTakeItsTextUpToTheNul)
{
    WString locked(u"abc");
    char16_t* p = locked.Lock(16);
    p[1] = 0;  // text is now "a"
    WString copy(locked);
    EXPECT_FALSE(copy.IsLocked());
    EXPECT_EQ(copy, u"a");
    EXPECT_EQ(copy.GetLength(), 1);
    EXPECT_EQ(BufferBytes(copy), 2u * 2);

    WString assigned(u"zzz");
    assigned = locked;
    EXPECT_FALSE(assigned.IsLocked());
    EXPECT_EQ(assigned, u"a");
    EXPECT_EQ(BufferBytes(assigned), 2u * 2);

    WString moved(std::move(locked));
    EXPECT_EQ(moved, u"a");
    EXPECT_TRUE(locked.IsLocked());  // NOLINT: the lock stays with its holder
    EXPECT_EQ(locked.GetCharacterBuffer()->GetBytes(), reinterpret_cast<char*>(p));
}

TEST(StringLock, AssignmentIntoALockedStringWritesInPlace)
{
    WString s;
    char16_t* p = s.Lock(8);
    s = WString(u"1234567");  // exactly capacity - 1
    EXPECT_TRUE(s.IsLocked());
    EXPECT_EQ(s.GetCharacterBuffer()->GetBytes(), reinterpret_cast<char*>(p));
    EXPECT_EQ(std::u16string(p), u"1234567");
    s.Clear();
    EXPECT_EQ(p[0], 0);
    EXPECT_TRUE(s.IsLocked());
}

// Writing a longer text into a locked buffer would run past its end: the
// text is cut to the capacity less one, and the caller is told.
TEST(StringLock, AssignmentIntoALockedStringIsBoundedByItsCapacity)
{
    struct Case
    {
        int32_t capacity;
        const char16_t* text;
        const char16_t* kept;
        QLRESULT result;
    } cases[] = {
        {4, u"abc", u"abc", S_OK},
        {4, u"abcd", u"abc", S_FALSE},
        {4, u"a much longer text than fits", u"a m", S_FALSE},
        {1, u"x", u"", S_FALSE},
        {3, u"a\U0001F600", u"a", S_FALSE},  // a pair is not cut in two
        {4, u"a\U0001F600", u"a\U0001F600", S_OK},
    };
    for (const Case& c : cases) {
        WString s;
        char16_t* p = s.Lock(c.capacity);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(s.Assign(c.text), c.result) << c.capacity;
        EXPECT_EQ(s.GetCharacterBuffer()->GetSize(), uint32_t(c.capacity) * 2);
        EXPECT_EQ(std::u16string(p), c.kept);
        EXPECT_EQ(p[c.capacity - 1], 0);
        s = WString(c.text);  // operator= takes the same bounded path
        EXPECT_EQ(std::u16string(p), c.kept);
        s.Unlock();
        EXPECT_EQ(s, c.kept);
    }

    NString narrow;
    char* q = narrow.Lock(4);
    EXPECT_EQ(narrow.Assign("ab\xE2\x82\xAC"), S_FALSE);  // the euro sign does not fit whole
    EXPECT_STREQ(q, "ab");
    narrow.Unlock();
}

TEST(StringLock, AppendToALockedStringResizesItsBuffer)
{
    WString s(u"ab");
    s.Lock(10);
    s.Append(WString(u"cd"));
    EXPECT_TRUE(s.IsLocked());
    EXPECT_EQ(s.GetCharacterBuffer()->GetSize(), 5u * 2);
    EXPECT_EQ(s.GetLength(), 4);
    s.Unlock();
    EXPECT_EQ(s, u"abcd");
}

TEST(StringLock, NegativeCapacityIsRefused)
{
    WString s(u"abc");
    EXPECT_EQ(s.Lock(-1), nullptr);
    EXPECT_FALSE(s.IsLocked());
}

TEST(StringLock, SelfAppendWhileLockedAndUnlocked)
{
    WString s(u"ab");
    s.Append(s);
    EXPECT_EQ(s, u"abab");
    s.Lock(0);
    s.Append(s);
    s.Unlock();
    EXPECT_EQ(s, u"abababab");
}

// ---- construction and comparison --------------------------------------------------

TEST(StringConstruction, FromEachSource)
{
    EXPECT_EQ(WString(u"abc").GetLength(), 3);
    EXPECT_EQ(WString(u"abcdef", 2), u"ab");
    EXPECT_EQ(WString(u"ab", 10), u"ab");
    EXPECT_EQ(WString(static_cast<const char16_t*>(nullptr)).GetLength(), 0);
    EXPECT_EQ(WString(u'x'), u"x");
    EXPECT_EQ(WString("caf\xC3\xA9"), u"caf\u00E9");
    EXPECT_EQ(WString(NString("\xE2\x82\xAC")), u"\u20AC");
    EXPECT_EQ(NString(WString(u"\U0001F600")), "\xF0\x9F\x98\x80");
    EXPECT_EQ(NString(u"\u00E9"), "\xC3\xA9");
    EXPECT_EQ(NString('q'), "q");
    EXPECT_EQ(NString("abcdef").Mid(2, 2), "cd");
    EXPECT_EQ(WString::Space(), u" ");
}

TEST(StringConversion, LenientConversionKeepsTheTextBeforeAFault)
{
    struct Case
    {
        const char* utf8;
        const char16_t* wide;
        QLRESULT result;
    } cases[] = {
        {"plain", u"plain", S_OK},
        {"", u"", S_OK},
        {"ab\xC0\x80yz", u"ab", E_FAIL},           // overlong NUL
        {"ab\xED\xA0\x80yz", u"ab", E_FAIL},       // encoded surrogate
        {"ab\xE2\x82", u"ab", E_FAIL},             // truncated at the end
        {"\x80xyz", u"", E_FAIL},                  // lone continuation byte
        {"\xF0\x9F\x98\x80!", u"\U0001F600!", S_OK},
    };
    for (const Case& c : cases) {
        WString s(u"previous");
        EXPECT_EQ(WString::AssignConverted(s, c.utf8, -1), c.result) << c.utf8;
        EXPECT_EQ(s, c.wide) << c.utf8;
        EXPECT_EQ(WString(c.utf8), c.wide) << c.utf8;
        // The buffer is cut to the text.
        EXPECT_EQ(s.GetCharacterBuffer()->GetSize(), (uint32_t(s.GetLength()) + 1) * 2);
    }
}

TEST(StringConversion, WideToUtf8PassesLoneSurrogatesThrough)
{
    const char16_t lone[] = {u'a', 0xD83D, u'b', 0};
    EXPECT_EQ(WString(lone).ToUTF8(), "a\xED\xA0\xBD" "b");
    const char16_t highLast[] = {u'a', 0xD83D, 0};
    EXPECT_EQ(WString(highLast).ToUTF8(), "a\xED\xA0\xBD");

    // A counted source that ends on a high surrogate stops before it.
    NString out;
    EXPECT_EQ(NString::AssignConverted(out, highLast, 2), E_FAIL);
    EXPECT_EQ(out, "a");
}

TEST(StringConversion, AssignUTF8TakesAtMostLengthBytes)
{
    WString s(u"x");
    EXPECT_EQ(s.AssignUTF8("abcdef", 3), S_OK);
    EXPECT_EQ(s, u"abc");
    EXPECT_EQ(s.AssignUTF8("ab\0cd", 5), S_OK);
    EXPECT_EQ(s, u"ab");
    EXPECT_EQ(s.AssignUTF8("\xC3\xA9", 1), E_FAIL);  // cut inside a character
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.AssignUTF8(nullptr, 4), S_OK);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.AssignUTF8("abc", 0), S_OK);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(StringConversion, ConversionIntoALockedStringKeepsTheLock)
{
    WString s;
    char16_t* p = s.Lock(4);
    EXPECT_EQ(s.AssignUTF8("abcdefgh", 8), S_OK);
    EXPECT_TRUE(s.IsLocked());
    EXPECT_EQ(std::u16string(p), u"abc");
    s.Unlock();
}

TEST(StringCompare, EqualityForms)
{
    const WString abc(u"abc");
    EXPECT_TRUE(abc == u"abc");
    EXPECT_FALSE(abc == u"abC");
    EXPECT_FALSE(abc == u"ab");
    EXPECT_TRUE(abc == WString(u"abc"));
    EXPECT_TRUE(abc == "abc");
    EXPECT_TRUE(abc != "abd");
    EXPECT_TRUE(WString() == static_cast<const char16_t*>(nullptr));
    EXPECT_TRUE(WString() == u"");
    EXPECT_TRUE(WString() == "");
    EXPECT_FALSE(abc == static_cast<const char16_t*>(nullptr));
    EXPECT_TRUE(WString(u"\u00E9") == "\xC3\xA9");
    EXPECT_TRUE(NString("\xC3\xA9") == u"\u00E9");
    EXPECT_TRUE(NString("x") != u"y");
}

TEST(StringCompare, OrderIsByUnsignedCodeUnit)
{
    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        bool less;
    } cases[] = {
        {u"A", u"a", true},   {u"a", u"A", false},       {u"ab", u"abc", true}, {u"abc", u"ab", false},
        {u"", u"a", true},    {u"a", u"a", false},       {u"z", u"\u00E9", true},
        {u"\uFFFF", u"\U0001F600", false},  // by unit: 0xFFFF above 0xD83D
    };
    for (const Case& c : cases)
        EXPECT_EQ(WString(c.a) < WString(c.b), c.less);
    const WString same(u"x");
    EXPECT_FALSE(same < same);

    std::map<WString, int> map{{WString(u"b"), 2}, {WString(u"B"), 1}, {WString(u"a"), 3}};
    std::u16string order;
    for (const auto& [key, value] : map)
        order += key.c_str();
    EXPECT_EQ(order, u"Bab");
}

TEST(StringCompare, CompareWithACaseFlag)
{
    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        int sensitive;
        int insensitive;
    } cases[] = {
        {u"abc", u"ABC", 1, 0},
        {u"ABC", u"abd", -1, -1},
        {u"abc", u"abc", 0, 0},
        {u"ab", u"ABC", 1, -1},
        {u"\u00E9", u"\u00C9", 1, 1},  // only ASCII letters fold
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WString(c.a).Compare(WString(c.b), true), c.sensitive);
        EXPECT_EQ(WString(c.a).Compare(WString(c.b), false), c.insensitive);
    }
}

} // namespace
