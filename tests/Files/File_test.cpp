#include "FilesTestSupport.h"

#include <ql/QLFile.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using QL::File;
using namespace files_test;

namespace {

const std::string kInvalidPathname =
    "Runtime Error : invalid pathname : QL::File::Open : Utilities\\Storage\\QLFile : Line 297";
const std::string kReadLseek = "Runtime Error : lseek : QL::File::Read : Utilities\\Storage\\QLFile : Line 475";
const std::string kReadFailed = "Runtime Error : read : QL::File::Read : Utilities\\Storage\\QLFile : Line 502";
const std::string kReadOnly =
    "Runtime Error : file is read only : QL::File::Write : Utilities\\Storage\\QLFile : Line 601";
const std::string kWriteLseek = "Runtime Error : lseek : QL::File::Write : Utilities\\Storage\\QLFile : Line 610";
const std::string kWriteFailed = "Runtime Error : write : QL::File::Write : Utilities\\Storage\\QLFile : Line 646";
const std::string kFstat = "Runtime Error : fstat : QL::File::GetLength : Utilities\\Storage\\QLFile : Line 116";

class FileTest : public ::testing::Test
{
protected:
    void SetUp() override { folder.WriteFile("fw.syx", "0123456789"); }

    TempFolder folder;
};

TEST_F(FileTest, OpensANameInsideAFolderOrAWholePath)
{
    File byName;
    ASSERT_EQ(S_OK, byName.Open(W(folder.Path()), u"fw.syx", File::flagRead));
    EXPECT_EQ("fw.syx", U8(byName.GetName()));
    EXPECT_EQ(folder / "fw.syx", U8(byName.GetPath()));
    EXPECT_EQ(10, byName.GetLength());

    File byPath(W(folder / "fw.syx"), QL::WString(), File::flagRead);
    EXPECT_TRUE(byPath.IsOpen());
    EXPECT_TRUE(byPath.GetName().IsEmpty());
    EXPECT_EQ(folder / "fw.syx", U8(byPath.GetPath()));
}

TEST_F(FileTest, AcceptsBackslashSeparatorsAndWritesSlashes)
{
    std::string backslashed = folder.Path();
    for (char& c : backslashed)
        if (c == '/')
            c = '\\';
    File file;
    ASSERT_EQ(S_OK, file.Open(W(backslashed + "\\fw.syx"), QL::WString(), File::flagRead));
    EXPECT_EQ(10, file.GetLength());

    File joined;
    ASSERT_EQ(S_OK, joined.Open(W(backslashed), u"fw.syx", File::flagRead));
    EXPECT_EQ(backslashed + "/fw.syx", U8(joined.GetPath()));
}

TEST_F(FileTest, AnEmptyPathThrowsTheInvalidPathnameError)
{
    File file;
    EXPECT_EQ(kInvalidPathname, RuntimeErrorText([&] { file.Open(QL::WString(), QL::WString(), File::flagRead); }));
    EXPECT_EQ(kInvalidPathname, RuntimeErrorText([] { File(QL::WString(), QL::WString(), File::flagRead); }));
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(FileTest, ASecondOpenKeepsTheFirstFile)
{
    folder.WriteFile("other.bin", "xy");
    File file(W(folder.Path()), u"fw.syx", File::flagRead);
    EXPECT_EQ(S_FALSE, file.Open(W(folder.Path()), u"other.bin", File::flagRead));
    EXPECT_EQ("fw.syx", U8(file.GetName()));
    EXPECT_EQ(10, file.GetLength());
}

TEST_F(FileTest, ReadsAtOffsetsAndAtTheCurrentPosition)
{
    File file(W(folder.Path()), u"fw.syx", File::flagRead);
    char buffer[100] = {};
    EXPECT_EQ(10, file.Read(buffer, 100, 0));
    EXPECT_EQ("0123456789", std::string(buffer, 10));
    EXPECT_EQ(0, file.Read(buffer, 100, -1));

    EXPECT_EQ(3, file.Read(buffer, 3, 4));
    EXPECT_EQ("456", std::string(buffer, 3));
    EXPECT_EQ(2, file.Read(buffer, 2, -1));
    EXPECT_EQ("78", std::string(buffer, 2));
}

TEST_F(FileTest, SeeksFromEachOrigin)
{
    File file(W(folder.Path()), u"fw.syx", File::flagRead);
    EXPECT_EQ(4, file.Seek(4, 0));
    EXPECT_EQ(6, file.Seek(2, 1));
    EXPECT_EQ(7, file.Seek(-3, 2));
    char c = 0;
    EXPECT_EQ(1, file.Read(&c, 1, -1));
    EXPECT_EQ('7', c);
    EXPECT_EQ(-1, file.Seek(-20, 0));
    EXPECT_EQ(-1, file.Seek(0, 3));
}

TEST_F(FileTest, WritingNeedsTheWriteFlagAndNeverTruncates)
{
    File reader(W(folder.Path()), u"fw.syx", File::flagRead);
    EXPECT_EQ(kReadOnly, RuntimeErrorText([&] { reader.Write("AB", 2, 0); }));
    EXPECT_EQ("0123456789", folder.ReadFile("fw.syx"));

    File writer(W(folder.Path()), u"fw.syx", File::flagRead | File::flagWrite);
    ASSERT_TRUE(writer.IsOpen());
    EXPECT_EQ(10, writer.GetLength());  // opening for writing kept the contents
    EXPECT_EQ(2, writer.Write("AB", 2, 3));
    EXPECT_EQ(1, writer.Write("C", 1, -1));
    EXPECT_EQ(3, writer.Write("xyz", 3, 10));
    writer.Close();
    EXPECT_EQ("012ABC6789xyz", folder.ReadFile("fw.syx"));
}

TEST_F(FileTest, CreateAndExclusiveCreate)
{
    const QL::WString dir = W(folder.Path());
    EXPECT_EQ(E_FAIL, File().Open(dir, u"new.bin", File::flagRead));  // no create flag: missing

    File created;
    ASSERT_EQ(S_OK, created.Open(dir, u"new.bin", File::flagWrite | File::flagCreate | File::flagExclusive));
    EXPECT_EQ(0, created.GetLength());
    created.Close();

    EXPECT_EQ(E_FAIL, File().Open(dir, u"fw.syx", File::flagWrite | File::flagCreate | File::flagExclusive));
    File existing;
    EXPECT_EQ(S_OK, existing.Open(dir, u"fw.syx", File::flagWrite | File::flagCreate));
    EXPECT_EQ(10, existing.GetLength());
}

TEST_F(FileTest, CopiesShareTheDescriptorAndTheLastOneCloses)
{
    const std::string path = folder / "fw.syx";
    auto first = std::make_unique<File>(W(path), QL::WString(), File::flagRead | File::flagDeleteOnClose);
    File second(*first);

    EXPECT_EQ(0, first->Close());  // the copy still shares it: nothing happens
    EXPECT_TRUE(first->IsOpen());
    EXPECT_TRUE(second.IsOpen());
    char c = 0;
    EXPECT_EQ(1, second.Read(&c, 1, 0));

    first.reset();
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(0, second.Close());
    EXPECT_FALSE(second.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(path));  // deleted with its descriptor
}

TEST_F(FileTest, TheLastCopyToGoClosesAndDeletesWithoutAClose)
{
    const std::string path = folder / "fw.syx";
    {
        File first(W(path), QL::WString(), File::flagRead | File::flagDeleteOnClose);
        File second(first);
        File third;
        third = second;
        EXPECT_EQ(0, first.Close());
        EXPECT_EQ(0, second.Close());
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(FileTest, AMissingFileIsRefusedAndTheClosedObjectThrows)
{
    File file;
    EXPECT_EQ(E_FAIL, file.Open(W(folder.Path()), u"missing.syx", File::flagRead | File::flagWrite));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(folder / "missing.syx", U8(file.GetPath()));

    char buffer[4];
    EXPECT_EQ(kFstat, RuntimeErrorText([&] { file.GetLength(); }));
    EXPECT_EQ(kReadLseek, RuntimeErrorText([&] { file.Read(buffer, 4, 0); }));
    EXPECT_EQ(kReadFailed, RuntimeErrorText([&] { file.Read(buffer, 4, -1); }));
    EXPECT_EQ(kWriteLseek, RuntimeErrorText([&] { file.Write(buffer, 4, 0); }));
    EXPECT_EQ(kWriteFailed, RuntimeErrorText([&] { file.Write(buffer, 4, -1); }));
    EXPECT_EQ(-1, file.Seek(0, 0));
    EXPECT_EQ(0, file.Close());
}

TEST_F(FileTest, AFolderInPlaceOfAFileIsRefused)
{
    std::filesystem::create_directory(folder / "sub");
    File file;
    EXPECT_EQ(E_FAIL, file.Open(W(folder.Path()), u"sub", File::flagRead));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(E_FAIL, file.Open(W(folder.Path()), u"sub", File::flagRead | File::flagWrite));
    EXPECT_EQ(kFstat, RuntimeErrorText([&] { file.GetLength(); }));
    // A file in place of a folder along the path.
    EXPECT_EQ(E_FAIL, file.Open(W(folder / "fw.syx"), u"inner", File::flagRead));
}

// Data is read from regular files only; anything else is refused at once,
// and no open may wait (a named pipe without a writer would block for ever).
TEST_F(FileTest, WhatIsNoRegularFileIsRefusedWithoutWaiting)
{
    ASSERT_EQ(0, ::mkfifo((folder / "pipe.syx").c_str(), 0600));
    struct Case {
        std::string path;
        uint32_t flags;
    };
    const Case cases[] = {
        {folder / "pipe.syx", File::flagRead},
        {folder / "pipe.syx", File::flagRead | File::flagWrite},
        {"/dev/null", File::flagRead},
        {"/dev/zero", File::flagRead},
    };
    for (const Case& c : cases) {
        auto opened = std::async(std::launch::async, [&] {
            File file;
            const QLRESULT result = file.Open(W(c.path), QL::WString(), c.flags);
            return std::make_pair(result, file.IsOpen());
        });
        if (opened.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Unblock the open so that the test can end, then fail.
            const int writer = ::open((folder / "pipe.syx").c_str(), O_WRONLY | O_NONBLOCK);
            opened.wait();
            if (writer >= 0)
                ::close(writer);
            ADD_FAILURE() << c.path << ": the open waited";
            continue;
        }
        const auto [result, isOpen] = opened.get();
        EXPECT_EQ(E_FAIL, result) << c.path;
        EXPECT_FALSE(isOpen) << c.path;
    }
    // A regular file opened the same way stays readable.
    File file(W(folder / "fw.syx"), QL::WString(), File::flagRead);
    char buffer[4] = {};
    EXPECT_EQ(4, file.Read(buffer, 4, 0));
}

TEST_F(FileTest, AFileWithoutReadPermissionIsRefused)
{
    constexpr int kRefused = 0, kOpened = 1, kFolderUnreachable = 2;
    folder.WriteFile("readable.bin", "r");
    ASSERT_EQ(0, ::chmod((folder / "readable.bin").c_str(), 0644));
    ASSERT_EQ(0, ::chmod((folder / "fw.syx").c_str(), 0));
    folder.OpenToEveryone();
    const QL::WString dir = W(folder.Path());
    const int result = RunUnprivileged([&] {
        // A readable file beside it shows that the folder itself is reachable.
        if (File().Open(dir, u"readable.bin", File::flagRead) != S_OK)
            return kFolderUnreachable;
        return File().Open(dir, u"fw.syx", File::flagRead) == E_FAIL ? kRefused : kOpened;
    });
    if (result == kCannotDropRights)
        GTEST_SKIP() << "this process cannot run as an unprivileged user";
    if (result == kFolderUnreachable)
        GTEST_SKIP() << "an unprivileged user cannot reach " << folder.Path();
    EXPECT_EQ(kRefused, result);
}

TEST_F(FileTest, FailedReadsAndPositionsThrow)
{
    File file(W(folder.Path()), u"fw.syx", File::flagRead | File::flagWrite);
    char buffer[4];
    EXPECT_EQ(kReadLseek, RuntimeErrorText([&] { file.Read(buffer, 4, -5); }));
    EXPECT_EQ(kWriteLseek, RuntimeErrorText([&] { file.Write(buffer, 4, -5); }));
    // A negative count would read or write an unbounded amount.
    EXPECT_EQ(kReadFailed, RuntimeErrorText([&] { file.Read(buffer, -1, 0); }));
    EXPECT_EQ(kWriteFailed, RuntimeErrorText([&] { file.Write(buffer, -1, 0); }));
    EXPECT_EQ("0123456789", folder.ReadFile("fw.syx"));

    // An open file whose bytes cannot be read: memory that is not mapped.
    File memory;
    if (memory.Open(u"/proc/self/mem", QL::WString(), File::flagRead) != S_OK)
        GTEST_SKIP() << "/proc/self/mem cannot be opened here";
    EXPECT_EQ(kReadFailed, RuntimeErrorText([&] { memory.Read(buffer, 4, 0); }));
}

} // namespace
