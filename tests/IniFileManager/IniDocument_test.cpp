#include "IniDocument.h"

#include <gtest/gtest.h>

namespace {

using inifile::IniDocument;

TEST(IniDocument, ValuesSurviveWritingAndReading)
{
    const struct {
        const char* section;
        const char* key;
        std::string value;
    } cases[] = {
        {"", "CurrentSkinIndex", "3"},
        {"", "Empty", ""},
        {"", "Blanks", "  both ends  "},
        {"", "Tabs", "\tlead"},
        {"", "Quoted", "\"quoted\""},
        {"", "OneQuote", "\""},
        {"", "TrailingQuote", "abc\""},
        {"", "Escapes", "back\\slash\nnew\rline\ttab"},
        {"", "Equals", "a=b;c#d"},
        {"", "Unicode", "Größe ✓ 𝄞"},
        {"Window", "Left", "-12"},
        {"Window/Placement", "Mode", "[maximised]"},
        {"Lists", "Recent[0]", "/tmp/a b.syx"},
        {"Lists", "Recent[1]", "\\\\server\\share"},
    };
    IniDocument document;
    for (const auto& c : cases)
        document.Set(c.section, c.key, c.value);
    const std::string text = document.Serialize("Updater", "1.2");
    EXPECT_EQ(text.rfind("; Updater settings 1.2\n", 0), 0u) << text;

    IniDocument read;
    std::string error;
    ASSERT_TRUE(read.Parse(text, error)) << error << "\n" << text;
    for (const auto& c : cases) {
        const std::string* value = read.Find(c.section, c.key);
        ASSERT_NE(value, nullptr) << c.key;
        EXPECT_EQ(*value, c.value) << c.key;
    }
    EXPECT_EQ(read.Serialize("Updater", "1.2"), text);
}

TEST(IniDocument, ReadsHandWrittenFilesAndKeepsTheirComments)
{
    const std::string text =
        "; old header\r\n"
        "  top = 1  \r\n"
        "# a note\n"
        "\n"
        "[Sec/Sub]\n"
        "; about k\n"
        "k=\"  x  \"\n"
        "list[0]=a\n"
        "list[1]=b\n";
    IniDocument document;
    std::string error;
    ASSERT_TRUE(document.Parse(text, error)) << error;
    EXPECT_EQ(*document.Find("", "top"), "1");
    EXPECT_EQ(*document.Find("Sec/Sub", "k"), "  x  ");
    EXPECT_EQ(document.GetArrayCount("Sec/Sub", "list"), 2);
    EXPECT_EQ(document.Serialize("P", "V"),
              "; P settings V\ntop=1\n# a note\n\n[Sec/Sub]\n; about k\nk=\"  x  \"\nlist[0]=a\nlist[1]=b\n");
}

TEST(IniDocument, EveryLineEndAndALeadingByteOrderMarkAreRead)
{
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"LF", "; h\nfirst=1\n[S]\nsecond=2\n"},
        {"CRLF", "; h\r\nfirst=1\r\n[S]\r\nsecond=2\r\n"},
        {"CR", "; h\rfirst=1\r[S]\rsecond=2\r"},
        {"mixed", "; h\rfirst=1\r\n\n[S]\n\rsecond=2"},
        {"BOM, LF", "\xEF\xBB\xBF" "first=1\n[S]\nsecond=2\n"},
        {"BOM, CR", "\xEF\xBB\xBF" "first=1\r[S]\rsecond=2\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IniDocument document;
        std::string error;
        ASSERT_TRUE(document.Parse(c.text, error)) << error;
        ASSERT_NE(document.Find("", "first"), nullptr);
        EXPECT_EQ(*document.Find("", "first"), "1");
        ASSERT_NE(document.Find("S", "second"), nullptr);
        EXPECT_EQ(*document.Find("S", "second"), "2");
        // Written back with line feeds, and read the same again.
        EXPECT_EQ(document.Serialize("P", "V"), "; P settings V\nfirst=1\n\n[S]\nsecond=2\n");
    }
    // A carriage return inside a value is written escaped, so it never ends a line.
    IniDocument document;
    document.Set("", "k", "a\rb=c");
    IniDocument read;
    std::string error;
    ASSERT_TRUE(read.Parse(document.Serialize("P", "V"), error)) << error;
    EXPECT_EQ(*read.Find("", "k"), "a\rb=c");
}

TEST(IniDocument, MalformedFilesAreRefusedWithTheirLine)
{
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"a=1\nno equals sign\n", "line 2: "},
        {"a=1\rno equals sign\r", "line 2: "},
        {"a=1\r\n\rb=2\r\nno equals sign\n", "line 4: "},
        {"[Open\n", "line 1: "},
        {"a=1\n[]\n", "line 2: "},
        {"[A]\nx=1\n[A]\n", "line 3: "},
        {"a=1\na=2\n", "line 2: "},
        {"=value\n", "line 1: "},
        {"a=bad\\q\n", "line 1: "},
        {"a=trailing\\\n", "line 1: "},
        {"x[01]=a\n", "line 1: "},
        {"x[]=a\n", "line 1: "},
        {"x[1]y=a\n", "line 1: "},
        {"a/b=1\n", "line 1: "},
        {"a=1\n\n\n[A]\n[B ]x\n", "line 5: "},
        {std::string("a=1\0b", 5), "the file is not UTF-8"},
        {"a=\xC3\x28\n", "the file is not UTF-8"},
        {"a=\xED\xA0\x80\n", "the file is not UTF-8"},  // a surrogate
        {"a=\xC0\xAF\n", "the file is not UTF-8"},      // overlong
        {"a=\xF0\x9D\x84\n", "the file is not UTF-8"},  // cut short
        {std::string(inifile::kMaxFileBytes + 1, ';'), "the file is larger"},
    };
    for (const auto& c : cases) {
        IniDocument document;
        document.Set("", "kept", "yes");
        std::string error;
        EXPECT_FALSE(document.Parse(c.text, error)) << c.text.substr(0, 40);
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        // A refused text changes nothing.
        ASSERT_NE(document.Find("", "kept"), nullptr);
    }
}

TEST(IniDocument, KeyPathsSplitAtTheLastSlash)
{
    const struct {
        const char* path;
        bool valid;
        const char* section;
        const char* name;
    } cases[] = {
        {"CurrentSkinIndex", true, "", "CurrentSkinIndex"},
        {"A/B/C", true, "A/B", "C"},
        {"A/C", true, "A", "C"},
        {"", false, "", ""},
        {"A/", false, "", ""},
        {"/C", false, "", ""},
        {"a=b", false, "", ""},
        {"a[0]", false, "", ""},
        {"A]/b", false, "", ""},
        {" a", false, "", ""},
        {"a\nb", false, "", ""},
        {";a", false, "", ""},
    };
    for (const auto& c : cases) {
        const auto path = IniDocument::SplitKey(c.path);
        EXPECT_EQ(path.has_value(), c.valid) << c.path;
        if (path && c.valid) {
            EXPECT_EQ(path->section, c.section);
            EXPECT_EQ(path->name, c.name);
        }
    }
}

// Taking keys out moves the ones after them: each is still found with its own
// value, a key set again is changed in place, and a new one goes last.
TEST(IniDocument, KeysAreFoundWhereTheyAreAfterRemovals)
{
    IniDocument document;
    std::string error;
    ASSERT_TRUE(document.Parse("[S]\n; note\na=1\nList[0]=x\nList[1]=y\nList[2]=z\nb=2\n[T]\nb=3\n", error)) << error;
    EXPECT_TRUE(document.Remove("S", "a"));
    EXPECT_FALSE(document.Remove("S", "a"));
    document.TruncateArray("S", "List", 1);
    EXPECT_EQ(document.GetArrayCount("S", "List"), 1);

    document.Set("S", "b", "4");
    document.Set("S", "c", "5");
    document.Set("S", "List[1]", "w");
    EXPECT_EQ(document.Serialize("P", "V"), "; P settings V\n\n[S]\n; note\nList[0]=x\nb=4\nc=5\nList[1]=w\n\n[T]\nb=3\n");
    ASSERT_NE(document.Find("T", "b"), nullptr);
    EXPECT_EQ(*document.Find("T", "b"), "3");
    EXPECT_EQ(document.Find("S", "a"), nullptr);
    EXPECT_EQ(document.Find("U", "a"), nullptr);
}

} // namespace
