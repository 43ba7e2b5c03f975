#include <ql/RefCountedObject.h>
#include <ql/StringT.h>

#include <gtest/gtest.h>

namespace {

struct X : QL::LRefCountedObject
{
};

TEST(ObjectText, DefaultToStringIsTheRunTimeClassName)
{
    // The exact spelling is the platform's; it names the class.
    const X x;
    const QL::WString text = x.ToString();
    EXPECT_NE(text.Find(QL::WString(u"X")), -1);
    EXPECT_EQ(text.Find(QL::WString(u"class ")), 0);
    const QL::LRefCountedObject& base = x;
    EXPECT_EQ(base.ToString(), text);
}

TEST(ObjectText, StringToStringCopiesAndShares)
{
    const QL::WString s(u"text");
    const QL::WString copy = QL::StringToString(s);
    EXPECT_EQ(copy, u"text");
    EXPECT_EQ(copy.GetCharacterBuffer().Get(), s.GetCharacterBuffer().Get());
}

} // namespace
