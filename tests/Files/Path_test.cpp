#include "FilesTestSupport.h"

#include <ql/QLFile.h>
#include <ql/StringArrayT.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <vector>

using QL::File;
using namespace files_test;

namespace {

struct PathCase
{
    const char* path;
    const char* expected;
};

TEST(PathParts, GetDirectoryTakesTheTextBeforeTheLastSeparator)
{
    const PathCase cases[] = {
        {"D:\\a\\b.txt", "D:\\a"}, {"b.txt", "b.txt"},   {"/tmp/x/y.txt", "/tmp/x"}, {"a/b\\c", "a/b"},
        {"a\\b/c", "a\\b"},        {"/fw.syx", "/"},     {"dir/", "dir"},           {"", ""},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(c.expected, U8(File::GetDirectory(W(c.path)))) << c.path;
}

TEST(PathParts, GetFileNameTakesTheTextAfterTheLastSeparator)
{
    const PathCase cases[] = {
        {"D:/a\\b/c.txt", "c.txt"}, {"D:\\a\\", "D:\\a\\"}, {"c.txt", "c.txt"},
        {"/tmp/x/", "/tmp/x/"},    {"/x", "x"},            {"a\\b", "b"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(c.expected, U8(File::GetFileName(W(c.path)))) << c.path;
}

TEST(PathParts, MakeValidFileNameReplacesTheFifteenCharacters)
{
    EXPECT_EQ("a_b_c _1_", U8(File::MakeValidFileName(u"a:b/c (1)")));
    EXPECT_EQ("_______________", U8(File::MakeValidFileName(u"\\/:*?\"<>|&;,^()")));
    EXPECT_EQ("Grüße-[x]{y}.~!@#$%='`", U8(File::MakeValidFileName(W("Grüße-[x]{y}.~!@#$%='`"))));
}

TEST(PathParts, TheProgramFolderHoldsTheRunningProgram)
{
    const QL::WString folder = File::GetProgramFolder();
    ASSERT_FALSE(folder.IsEmpty());
    EXPECT_NE(u'/', folder.GetAt(folder.GetLength() - 1));
    EXPECT_TRUE(File::DirectoryExists(folder));
    EXPECT_TRUE(File::Exists(folder + QL::WString(u"/test_files")));
}

TEST(PathParts, TheLongFormIsThePathItself)
{
    EXPECT_EQ("/no/such/Path.PNG", U8(File::GetLongPathName(u"/no/such/Path.PNG")));
}

class FolderTest : public ::testing::Test
{
protected:
    void SetUp() override { folder.WriteFile("file.txt", "x"); }

    static std::string Backslashed(std::string path)
    {
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    }

    TempFolder folder;
};

TEST_F(FolderTest, ExistsAndDirectoryExistsTellFilesFromFolders)
{
    EXPECT_TRUE(File::Exists(W(folder / "file.txt")));
    EXPECT_TRUE(File::Exists(W(Backslashed(folder / "file.txt"))));
    EXPECT_FALSE(File::Exists(W(folder.Path())));
    EXPECT_FALSE(File::Exists(W(folder / "missing")));
    EXPECT_FALSE(File::Exists(QL::WString()));

    for (const std::string& path : {folder.Path(), folder.Path() + "/", Backslashed(folder.Path()) + "\\"})
        EXPECT_TRUE(File::DirectoryExists(W(path))) << path;
    EXPECT_TRUE(File::DirectoryExists(u"/"));
    EXPECT_FALSE(File::DirectoryExists(W(folder / "file.txt")));
    EXPECT_FALSE(File::DirectoryExists(W(folder / "missing/")));
    EXPECT_FALSE(File::DirectoryExists(QL::WString()));
}

// Only a regular file is one whose bytes can be read as a file's: a pipe or a
// device exists without being one.
TEST_F(FolderTest, IsRegularFileAcceptsOnlyRegularFiles)
{
    const std::string fifo = folder / "pipe";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    std::filesystem::create_symlink(folder / "file.txt", folder / "link.txt");
    struct Case {
        std::string path;
        bool regular;
    };
    const Case cases[] = {
        {folder / "file.txt", true}, {Backslashed(folder / "file.txt"), true}, {folder / "link.txt", true},
        {folder.Path(), false},     {fifo, false},                             {"/dev/zero", false},
        {folder / "missing", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.regular, File::IsRegularFile(W(c.path))) << c.path;
}

TEST_F(FolderTest, EnsureDirectoryCreatesEveryLevel)
{
    EXPECT_EQ(S_FALSE, File::EnsureDirectory(W(folder.Path())));
    EXPECT_EQ(E_FAIL, File::EnsureDirectory(W(folder / "file.txt")));

    const std::string nested = folder / "a\\b/c";
    EXPECT_EQ(S_OK, File::EnsureDirectory(W(nested)));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a/b/c"));
    EXPECT_EQ(S_FALSE, File::EnsureDirectory(W(nested)));

    // A file in the way of a level.
    EXPECT_EQ(E_FAIL, File::EnsureDirectory(W(folder / "file.txt/sub")));
}

TEST_F(FolderTest, CreateDirectoryChainForAFileCreatesOnlyItsFolders)
{
    const std::string file = folder / "p/q/data.bin";
    EXPECT_TRUE(File::CreateDirectoryChain(W(file), true));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "p/q"));
    EXPECT_FALSE(std::filesystem::exists(file));

    EXPECT_TRUE(File::CreateDirectoryChain(u"data.bin", true));  // no folder part
    EXPECT_FALSE(File::CreateDirectoryChain(W(folder / "file.txt/x/y"), true));
}

TEST_F(FolderTest, ListFilesGivesTheFullPathsOfMatchingFilesOnly)
{
    for (const char* name : {"A.TTF", "b.ttf", "c.ttc", "d.txt"})
        folder.WriteFile(name, "");
    std::filesystem::create_directory(folder / "e.ttf");  // a folder never counts
    std::filesystem::create_symlink(folder / "b.ttf", folder / "link.ttf");

    QL::StringArrayT<char16_t, char> out;
    out.AddItem(u"stale");
    ASSERT_EQ(3, File::ListFiles(W(folder.Path()), u"*.ttf", out));
    std::vector<std::string> names;
    for (uint32_t i = 0; i < out.GetCount(); ++i)
        names.push_back(U8(out.GetAt(i)));
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{folder / "A.TTF", folder / "b.ttf", folder / "link.ttf"}), names);

    EXPECT_EQ(1, File::ListFiles(W(folder.Path()), u"?.TtC", out));
    EXPECT_EQ(folder / "c.ttc", U8(out.GetAt(0)));
    EXPECT_EQ(0, File::ListFiles(W(folder.Path()), u"*.png", out));
    EXPECT_EQ(0u, out.GetCount());
}

// The folder search's wildcards: "*" and "?" only, case-insensitive, and
// "*.*" for every name.
TEST(Wildcard, MatchesAsTheFolderSearchDoes)
{
    struct Case {
        const char16_t* name;
        const char16_t* pattern;
        bool matches;
    };
    const Case cases[] = {
        {u"README", u"*.*", true},
        {u"a.txt", u"*.*", true},
        {u".hidden", u"*.*", true},
        {u"a", u"a.*", true},
        {u"a.b.c", u"*.c", true},
        {u"a.b.c", u"*.b", false},
        {u"[ab].txt", u"[ab].txt", true},
        {u"a.txt", u"[ab].txt", false},
        {u"b.txt", u"[a-c].txt", false},
        {u"\\x.txt", u"\\x.txt", true},
        {u"x.txt", u"\\x.txt", false},
        {u"FONT.TTF", u"*.ttf", true},
        {u"font.ttf", u"*.TtF", true},
        {u"c.ttc", u"?.ttc", true},
        {u"cc.ttc", u"?.ttc", false},
        {u"", u"*", true},
        {u"", u"?", false},
        {u"abc", u"", false},
        {u"abc", u"a*b*c*", true},
        {u"abc", u"a*c?", false},
        {u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", u"*a*a*a*a*a*a*a*a*c", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.matches, File::MatchesWildcard(c.name, c.pattern)) << U8(c.name) << " ~ " << U8(c.pattern);
}

TEST_F(FolderTest, ListFilesFindsNamesWithoutADotAndBracketsLiterally)
{
    for (const char* name : {"README", "[ab].txt", "a.txt"})
        folder.WriteFile(name, "");
    QL::StringArrayT<char16_t, char> out;
    EXPECT_EQ(4, File::ListFiles(W(folder.Path()), u"*.*", out));  // file.txt too
    ASSERT_EQ(1, File::ListFiles(W(folder.Path()), u"[ab].txt", out));
    EXPECT_EQ(folder / "[ab].txt", U8(out.GetAt(0)));
}

TEST_F(FolderTest, ListFilesOfAMissingFolderIsNotImplemented)
{
    QL::StringArrayT<char16_t, char> out;
    out.AddItem(u"stale");
    EXPECT_EQ(E_NOTIMPL, File::ListFiles(W(folder / "missing"), u"*", out));
    EXPECT_EQ(0u, out.GetCount());
    EXPECT_EQ(E_NOTIMPL, File::ListFiles(W(folder / "file.txt"), u"*", out));
}

// The search finds nothing in a folder this user may not read: no files, and
// no error (only a listing that breaks off is one).
TEST_F(FolderTest, ListFilesOfAFolderThatCannotBeReadFindsNothing)
{
    constexpr int kFoundNothing = 0, kFailed = 1, kListed = 2, kParentUnlisted = 3;
    std::filesystem::create_directory(folder / "locked");
    folder.WriteFile("locked/inside.txt", "");
    ASSERT_EQ(0, ::chmod((folder / "locked").c_str(), 0));
    folder.OpenToEveryone();
    const QL::WString locked = W(folder / "locked");
    const QL::WString parent = W(folder.Path());
    const int result = RunUnprivileged([&] {
        QL::StringArrayT<char16_t, char> out;
        if (File::ListFiles(parent, u"*", out) != 1)  // file.txt
            return kParentUnlisted;
        out.AddItem(u"stale");
        const int32_t count = File::ListFiles(locked, u"*", out);
        if (count < 0)
            return kFailed;
        return count == 0 && out.GetCount() == 0 ? kFoundNothing : kListed;
    });
    ::chmod((folder / "locked").c_str(), 0755);  // so that it can be removed
    if (result == kCannotDropRights)
        GTEST_SKIP() << "this process cannot run as an unprivileged user";
    if (result == kParentUnlisted)
        GTEST_SKIP() << "an unprivileged user cannot reach " << folder.Path();
    EXPECT_EQ(kFoundNothing, result);
}

TEST_F(FolderTest, ListFilesWithTwoFilesAndOneSubFolder)
{
    folder.WriteFile("second.txt", "");
    std::filesystem::create_directory(folder / "sub");
    folder.WriteFile("sub/inner.txt", "");
    QL::StringArrayT<char16_t, char> out;
    EXPECT_EQ(2, File::ListFiles(W(Backslashed(folder.Path())), u"*", out));
    for (uint32_t i = 0; i < out.GetCount(); ++i)
        EXPECT_TRUE(File::Exists(out.GetAt(i))) << U8(out.GetAt(i));
}

} // namespace
