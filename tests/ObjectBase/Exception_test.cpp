/*
 * Checks the texts and types that error reporting produces, from the bare result code up to the
 * exception that a handler catches. The formatting functions are tested on their own first, with
 * fixed file names and line numbers that allow whole strings to be compared. The throwing macros
 * are then tested at real throw sites, where file and line vary, so only stable parts of the text
 * are matched. Several tests also reach the same exception through QL::ExceptionBase and expect
 * the text that what() gives.
 */
#include <ql/Exception.h>

#include <gtest/gtest.h>

namespace {

// Codes are printed as unsigned 32-bit values, so -1 becomes FFFFFFFF, while zero still keeps one
// digit.
TEST(ResultToString, FormatsUpperCaseHexWithoutLeadingZeros)
{
    const struct {
        QLRESULT code;
        const char* text;
    } cases[] = {
        {S_OK, "QLRESULT = 0"},
        {S_FALSE, "QLRESULT = 1"},
        {-1, "QLRESULT = FFFFFFFF"},
        {E_FAIL, "QLRESULT = 80004005"},
        {E_INVALIDARG, "QLRESULT = 80070057"},
        {QL::QLRESULT_QUIT_QUIETLY, "QLRESULT = 8000A020"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QL::ResultToString(c.code), c.text);
}

TEST(ResultCodes, HaveTheirHresultValues)
{
    // Failure codes are negative as signed numbers, so they are cast before being compared with
    // unsigned constants.
    EXPECT_EQ(static_cast<uint32_t>(E_NOTIMPL), 0x80004001u);
    EXPECT_EQ(static_cast<uint32_t>(E_ABORT), 0x80004004u);
    EXPECT_EQ(static_cast<uint32_t>(E_OUTOFMEMORY), 0x8007000Eu);
    EXPECT_TRUE(QL::Failed(E_FAIL));
    // S_FALSE is 1 but counts as success: a nonzero code alone does not mean failure.
    EXPECT_TRUE(QL::Succeeded(S_FALSE));
}

// The parts are joined with " : ". An empty message drops out together with its separator, and a
// message that itself contains " : " is passed through unchanged. A null pointer error carries two
// labels, "Runtime Error" and then "Null Pointer".
TEST(ExceptionText, ComposesKindMessageMethodFileAndLine)
{
    using K = QL::ExceptionKind;
    const struct {
        K kind;
        const char* message;
        const char* text;
    } cases[] = {
        {K::Runtime, "invalid pathname", "Runtime Error : invalid pathname : QL::File::Open : Utilities\\Storage\\QLFile : Line 297"},
        {K::Runtime, "", "Runtime Error : QL::File::Open : Utilities\\Storage\\QLFile : Line 297"},
        {K::NullPointer, "LMainControl couldn't find buttonExit",
         "Runtime Error : Null Pointer : LMainControl couldn't find buttonExit : QL::File::Open : Utilities\\Storage\\QLFile : Line 297"},
        {K::Logic, "a : b", "Logic Error : a : b : QL::File::Open : Utilities\\Storage\\QLFile : Line 297"},
        {K::OutOfRange, "Unknown Path ID.", "Out of Range : Unknown Path ID. : QL::File::Open : Utilities\\Storage\\QLFile : Line 297"},
        {K::Domain, "x", "Domain Error : x : QL::File::Open : Utilities\\Storage\\QLFile : Line 297"},
        {K::InvalidArgument, "x", "Invalid Argument : x : QL::File::Open : Utilities\\Storage\\QLFile : Line 297"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QL::ComposeExceptionText(c.kind, c.message, "QL::File::Open", "Utilities\\Storage\\QLFile", 297), c.text);
}

TEST(ExceptionText, FileIsRelativeToItsProjectWithBackslashesAndNoExtension)
{
    // Everything up to and including the project folder is cut off, so the text does not depend on
    // where the sources were checked out.
    EXPECT_EQ(QL::SourceFileText("/src/qlframework/Utilities/Storage/QLFile.cpp"), "Utilities\\Storage\\QLFile");
    EXPECT_EQ(QL::SourceFileText("/src/FirmwareUpdater/Engine/UpdateProcessor.cpp"), "Engine\\UpdateProcessor");
    // The dot in "a.b" belongs to a folder, so only the one in the last path component may start
    // the extension.
    EXPECT_EQ(QL::SourceFileText("/a.b/qlframework/include/ql/StringT.h"), "include\\ql\\StringT");
}

TEST(ExceptionClasses, HandlersSeeTheRightKinds)
{
    try {
        QL_THROW_FAILED_RESULT("QL::LPanel::Initialize", E_FAIL);
    } catch (const std::runtime_error&) {
        FAIL() << "a runtime_error handler must not catch a failed result";
    } catch (const std::exception& e) {
        // rfind with position 0 matches only at the start, making this a prefix test; the file and
        // line that follow are left open.
        EXPECT_EQ(std::string(e.what()).rfind("Failed Result : QLRESULT = 80004005 : QL::LPanel::Initialize : ", 0), 0u);
        // ExceptionBase is reached from std::exception by a run-time cast, so code that catches
        // the standard type can still get at it.
        const auto* base = dynamic_cast<const QL::ExceptionBase*>(&e);
        ASSERT_NE(base, nullptr);
        EXPECT_STREQ(base->What(), e.what());
    }

    EXPECT_THROW(QL_THROW_OUT_OF_RANGE("f", "m"), std::logic_error);
    EXPECT_THROW(QL_THROW_DOMAIN_ERROR("f", "m"), std::logic_error);
    EXPECT_THROW(QL_THROW_INVALID_ARGUMENT("f", "m"), std::invalid_argument);
    EXPECT_THROW(QL_THROW_NULL_POINTER("f", "m"), std::runtime_error);
    EXPECT_THROW(QL_THROW_IF_FAILED("f", E_ABORT), QL::FailedResultException);
    // A success code must pass through without throwing, even when it is not S_OK.
    EXPECT_NO_THROW(QL_THROW_IF_FAILED("f", S_FALSE));
}

TEST(ExceptionClasses, ThrowSiteTextNamesThisTestFile)
{
    try {
        QL_THROW_LOGIC_ERROR("Tests::Here", "Incomplete Code!");
    } catch (const QL::Exception<std::logic_error>& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("Logic Error : Incomplete Code! : Tests::Here : ", 0), 0u) << text;
        // Searched for and not compared whole, because the line number and the leading folders
        // depend on where this file stands.
        EXPECT_NE(text.find("Exception_test : Line "), std::string::npos) << text;
        EXPECT_STREQ(static_cast<const QL::ExceptionBase&>(e).What(), e.what());
    }
}

// This exception carries no kind, method, file or line, unlike the others.
TEST(ExceptionClasses, BadAllocationHasThePlainText)
{
    try {
        QL::ThrowBadAlloc();
    } catch (const std::bad_alloc& e) {
        EXPECT_STREQ(e.what(), "bad allocation");
        const auto* base = dynamic_cast<const QL::ExceptionBase*>(&e);
        ASSERT_NE(base, nullptr);
        EXPECT_STREQ(base->What(), "bad allocation");
    }
}

} // namespace
