#include <ql/ApplicationServices.h>
#include <ql/Bitmap.h>

#include "platform/image/Image.h"
#include "platform/resources/Resources.h"

#include "CmykJpeg.h"
#include "GraphicsTestResources.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using platform::image::Image;
using platform::image::Status;
using QL::Color;
using QL::ColorizerFill;
using QL::ConstRCPtr;
using QL::LBitmap;
using QL::LBitmapData;
using QL::PointL;
using QL::RCPtr;
using QL::RectL;
using QL::WString;

WString W(const std::string& utf8)
{
    WString out;
    out.AssignUTF8(utf8.c_str(), static_cast<int32_t>(utf8.size()));
    return out;
}

// The test program's resources stand for the application's module.
class BitmapTest : public ::testing::Test
{
protected:
    void SetUp() override { m_previous = platform::resources::RegisterProgramModule(&GraphicsTestResources); }
    void TearDown() override { platform::resources::RegisterProgramModule(m_previous); }

private:
    const platform::resources::Module* m_previous = nullptr;
};

uint32_t PixelAt(const LBitmap& bitmap, int32_t x, int32_t y)
{
    return bitmap.GetPixel(x, y).ToARGB();
}

// Sheet.png: pixel (x, y) is red x * 30, green y * 60, blue 7, opaque.
uint32_t SheetPixel(int32_t x, int32_t y)
{
    return 0xFF000000u | uint32_t(x * 30) << 16 | uint32_t(y * 60) << 8 | 7u;
}

std::vector<uint32_t> PixelsOf(const Image& image)
{
    return {image.GetPixels(), image.GetPixels() + size_t(image.GetWidth()) * size_t(image.GetHeight())};
}

template <class E>
std::string ThrownText(const std::function<void()>& call)
{
    try {
        call();
    } catch (const E& e) {
        return e.what();
    } catch (...) {
        return "another exception";
    }
    return "nothing thrown";
}

// ---------------------------------------------------------------------------
// Loading and the cache

TEST_F(BitmapTest, ResourceNamesBecomeUpperCaseWithUnderscores)
{
    const ConstRCPtr<LBitmap> kv = LBitmap::GetBitmap(u"::KV.png");
    ASSERT_TRUE(kv);
    EXPECT_EQ(kv->GetRect(), (RectL{0, 0, 3, 2}));
    EXPECT_EQ(PixelAt(*kv, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(*kv, 1, 0), 0x8000FF00u);  // straight alpha: green stays 255
    EXPECT_EQ(PixelAt(*kv, 1, 1), 0x40102030u);
    EXPECT_EQ(kv->GetName(), WString(u"::KV.png"));
    EXPECT_EQ(kv->GetCacheKey(), WString(u"::KV.PNG"));

    // Other letter case, same picture, same object while held.
    EXPECT_EQ(LBitmap::GetBitmap(u"::kv.PNG").Get(), kv.Get());
    // A blank is turned into "_" as a dot is.
    EXPECT_TRUE(LBitmap::GetBitmap(u"::kv png"));
}

TEST_F(BitmapTest, PicturesThatCannotBeLoadedGiveNullAndStayUncached)
{
    const char16_t* names[] = {
        u"::missing.png",   // no such resource
        u"::truncated.png", // damaged
        u"::fake.gif",      // a format that cannot be loaded
        u"::empty.png",     // zero size
        u"::other.png",     // only as another type
        u"::",
        u"",
    };
    for (const char16_t* name : names)
        EXPECT_FALSE(LBitmap::GetBitmap(name)) << WString(name).ToUTF8().c_str();
    platform::resources::RegisterProgramModule(nullptr);
    EXPECT_FALSE(LBitmap::GetBitmap(u"::KV.png"));
}

TEST_F(BitmapTest, AReleasedPictureIsLoadedAfresh)
{
    const ColorizerFill black{ColorizerFill::SolidFill, Color(0, 0, 0, 1), Color()};
    {
        const ConstRCPtr<LBitmap> kv = LBitmap::GetBitmap(u"::KV.png");
        ASSERT_TRUE(kv);
        // Only the cache's own reference is internal.
        EXPECT_EQ(kv->GetInternalRefCount(), 1);
        LBitmap::ApplyColorizer(kv, &black, 1.0f);
        EXPECT_EQ(PixelAt(*LBitmap::GetBitmap(u"::KV.PNG"), 0, 0), 0xFF000000u);
    }
    // Had the cache kept the tinted bitmap, red would still be black.
    const ConstRCPtr<LBitmap> fresh = LBitmap::GetBitmap(u"::KV.png");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(PixelAt(*fresh, 0, 0), 0xFFFF0000u);
}

TEST_F(BitmapTest, ACachedBitmapLeavesWhenItsLastHolderLetsGo)
{
    const LBitmap* first = nullptr;
    {
        ConstRCPtr<LBitmap> a = LBitmap::GetBitmap(u"::Sheet.png");
        ConstRCPtr<LBitmap> b = LBitmap::GetBitmap(u"::SHEET.PNG");
        first = a.Get();
        a = nullptr;
        // Still held by b: still cached.
        EXPECT_EQ(LBitmap::GetBitmap(u"::sheet.png").Get(), first);
        // A sub-bitmap holds its owner too.
        RCPtr<LBitmap> part = b->CreateSubBitmap(1, 1, 2, 2);
        b = nullptr;
        EXPECT_EQ(LBitmap::GetBitmap(u"::sheet.png").Get(), first);
        EXPECT_EQ(PixelAt(*part, 0, 0), SheetPixel(1, 1));
    }
    const ConstRCPtr<LBitmap> again = LBitmap::GetBitmap(u"::sheet.png");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetRefCount(), 2);  // ours and the cache's: nothing left over
}

TEST_F(BitmapTest, FilesLoadByPathAndFailuresAreNotCached)
{
    qltest::TempFolder folder;
    const std::string path = folder / "pic.png";
    EXPECT_FALSE(LBitmap::GetBitmap(W(path)));

    Status status;
    std::unique_ptr<Image> image = Image::Create(4, 3, 0xFF112233u, status);
    std::vector<unsigned char> png;
    ASSERT_TRUE(EncodePng(*image, png));
    folder.Write("pic.png", std::vector<uint8_t>(png.begin(), png.end()));
    // The earlier failure left nothing behind: the picture loads now.
    const ConstRCPtr<LBitmap> loaded = LBitmap::GetBitmap(W(path));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetRect(), (RectL{0, 0, 4, 3}));
    EXPECT_EQ(PixelAt(*loaded, 3, 2), 0xFF112233u);
    // Backslashes separate as slashes do, and lead to the same file.
    std::string windowsForm = folder.Path() + "\\pic.png";
    const ConstRCPtr<LBitmap> viaBackslash = LBitmap::GetBitmap(W(windowsForm));
    ASSERT_TRUE(viaBackslash);
    EXPECT_EQ(PixelAt(*viaBackslash, 0, 0), 0xFF112233u);

    folder.WriteFile("damaged.png", std::string(png.begin(), png.begin() + 20));
    EXPECT_FALSE(LBitmap::GetBitmap(W(folder / "damaged.png")));
    folder.WriteFile("empty.png", "");
    EXPECT_FALSE(LBitmap::GetBitmap(W(folder / "empty.png")));
}

TEST_F(BitmapTest, FilePathsDifferingOnlyInCaseAreTwoPictures)
{
    qltest::TempFolder folder;
    const auto write = [&](const char* name, uint32_t argb) {
        Status status;
        std::unique_ptr<Image> image = Image::Create(2, 2, argb, status);
        std::vector<unsigned char> png;
        EXPECT_TRUE(EncodePng(*image, png));
        return folder.Write(name, std::vector<uint8_t>(png.begin(), png.end()));
    };
    const std::string lower = write("knob.png", 0xFF0000FFu);
    const std::string upper = write("Knob.png", 0xFFFF0000u);
    const ConstRCPtr<LBitmap> first = LBitmap::GetBitmap(W(lower));
    ASSERT_TRUE(first);
    const ConstRCPtr<LBitmap> second = LBitmap::GetBitmap(W(upper));
    ASSERT_TRUE(second);
    EXPECT_NE(second.Get(), first.Get());
    EXPECT_EQ(PixelAt(*first, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(*second, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(second->GetCacheKey(), W(upper));
    // The same path is still one shared picture.
    EXPECT_EQ(LBitmap::GetBitmap(W(lower)).Get(), first.Get());
    EXPECT_EQ(LBitmap::GetBitmap(W(upper)).Get(), second.Get());
}

TEST_F(BitmapTest, CmykJpegFilesLoadInColour)
{
    // As print software saves them: Adobe's inverted inks. Red is magenta and
    // yellow.
    qltest::TempFolder folder;
    const std::vector<qltest::Inks> inks(16 * 8, qltest::Inks{0, 255, 255, 0});
    const std::vector<unsigned char> jpeg = qltest::WriteCmykJpeg(16, 8, inks, qltest::InkStore::Adobe);
    ASSERT_FALSE(jpeg.empty());
    const std::string path = folder.Write("print.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.end()));
    const ConstRCPtr<LBitmap> loaded = LBitmap::GetBitmap(W(path));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetRect(), (RectL{0, 0, 16, 8}));
    const uint32_t p = PixelAt(*loaded, 8, 4);
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_NEAR(int(p >> 16 & 0xFF), 0xFF, 3);
    EXPECT_NEAR(int(p >> 8 & 0xFF), 0, 3);
    EXPECT_NEAR(int(p & 0xFF), 0, 3);
}

TEST_F(BitmapTest, TheInstanceHandleComesFromTheApplicationServices)
{
    struct NoModule final : QL::IApplicationServices {
        const platform::resources::Module* GetInstanceHandle() const override { return &m_empty; }
        platform::resources::Module m_empty{"empty", nullptr, 0};
    } services;
    const QL::IApplicationServices* previous = QL::SetApplicationServices(&services);
    EXPECT_FALSE(LBitmap::GetBitmap(u"::KV.png"));
    QL::SetApplicationServices(previous);
    EXPECT_TRUE(LBitmap::GetBitmap(u"::KV.png"));
}

// ---------------------------------------------------------------------------
// Sub-bitmaps, clones, pixels and locks

TEST_F(BitmapTest, SubBitmapsShareTheOwnersImage)
{
    const RCPtr<LBitmap> root = LBitmap::CreateFilledBitmap(PointL{200, 100}, Color(1, 1, 1, 1));
    const RCPtr<LBitmap> view = root->CreateSubBitmap(5, 5, 100, 50);
    EXPECT_EQ(view->GetRect(), (RectL{5, 5, 100, 50}));
    EXPECT_EQ(view->GetParent().Get(), root.Get());

    struct Case {
        int32_t x, y, width, height;
        RectL expected;
    };
    const Case cases[] = {
        {10, 20, 0, 5, {5, 5, 100, 50}},     // no width: the whole bitmap
        {10, 20, 5, -1, {5, 5, 100, 50}},    // no height: the whole bitmap
        {10, 20, 30, 5, {15, 25, 30, 5}},
        {-10, 0, 30, 5, {-5, 5, 30, 5}},     // not clipped
    };
    for (const Case& c : cases) {
        const RCPtr<LBitmap> sub = view->CreateSubBitmap(c.x, c.y, c.width, c.height);
        EXPECT_EQ(sub->GetRect(), c.expected) << c.x << "," << c.y << "," << c.width << "," << c.height;
        // Sub-bitmaps of sub-bitmaps point straight at the owner.
        EXPECT_EQ(sub->GetParent().Get(), root.Get());
        EXPECT_EQ(sub->GetImage(), root->GetImage());
        EXPECT_TRUE(sub->GetName().IsEmpty());
    }
}

TEST_F(BitmapTest, PixelsAreReadAtTheRectanglesOffsetAndNeverOutsideTheImage)
{
    const ConstRCPtr<LBitmap> sheet = LBitmap::GetBitmap(u"::Sheet.png");
    ASSERT_TRUE(sheet);
    const RCPtr<LBitmap> part = sheet->CreateSubBitmap(5, 1, 4, 4);  // reaches past both edges
    struct Case {
        int32_t x, y;
        uint32_t expected;
    };
    const Case cases[] = {
        {0, 0, SheetPixel(5, 1)},
        {2, 2, SheetPixel(7, 3)},
        {3, 0, 0},            // image column 8: outside
        {0, 3, 0},            // image row 4: outside
        {-6, 0, 0},           // before the image
        {-5, -1, SheetPixel(0, 0)},  // outside the rectangle but inside the image
        {2147483647, 0, 0},   // the offset must not overflow
    };
    for (const Case& c : cases) {
        sheet->GetImage()->SetLastStatus(Status::Ok);
        EXPECT_EQ(PixelAt(*part, c.x, c.y), c.expected) << c.x << "," << c.y;
        EXPECT_EQ(sheet->GetImage()->GetLastStatus() == Status::Ok, c.expected != 0) << c.x << "," << c.y;
    }
}

TEST_F(BitmapTest, CloneCopiesTheRectangle)
{
    const ConstRCPtr<LBitmap> sheet = LBitmap::GetBitmap(u"::Sheet.png");
    ASSERT_TRUE(sheet);
    const RCPtr<LBitmap> clone = sheet->CreateSubBitmap(2, 1, 3, 2)->Clone();
    EXPECT_EQ(clone->GetRect(), (RectL{0, 0, 3, 2}));
    EXPECT_FALSE(clone->GetParent());
    ASSERT_NE(clone->GetImage(), nullptr);
    EXPECT_NE(clone->GetImage(), sheet->GetImage());
    EXPECT_EQ(PixelsOf(*clone->GetImage()), (std::vector<uint32_t>{SheetPixel(2, 1), SheetPixel(3, 1), SheetPixel(4, 1),
                                                                    SheetPixel(2, 2), SheetPixel(3, 2), SheetPixel(4, 2)}));

    // Half outside: the outside half is transparent.
    const RCPtr<LBitmap> edge = sheet->CreateSubBitmap(7, 3, 2, 2)->Clone();
    EXPECT_EQ(PixelsOf(*edge->GetImage()), (std::vector<uint32_t>{SheetPixel(7, 3), 0, 0, 0}));
}

TEST_F(BitmapTest, BitmapDataLocksTheOwnersPixelsInPlace)
{
    const ConstRCPtr<LBitmap> sheet = LBitmap::GetBitmap(u"::Sheet.png");
    ASSERT_TRUE(sheet);
    const ConstRCPtr<LBitmapData> data = sheet->CreateSubBitmap(1, 1, 2, 2)->GetBitmapData();
    ASSERT_TRUE(data);
    // A sub-bitmap answers with its parent's lock: the whole sheet.
    EXPECT_EQ(data->GetWidth(), 8);
    EXPECT_EQ(data->GetHeight(), 4);
    EXPECT_EQ(data->GetStride(), 32);
    EXPECT_EQ(*data->GetPixelAddress(6, 3), SheetPixel(6, 3));
    EXPECT_EQ(data->GetPixelAddress(0, 0), sheet->GetImage()->GetPixels());
    EXPECT_EQ(data->GetPixelAddress(8, 0), nullptr);
    EXPECT_EQ(data->GetPixelAddress(0, -1), nullptr);

    // A direct lock of a sub-bitmap past the edges holds only the inside.
    const ConstRCPtr<LBitmapData> edge(new LBitmapData(sheet->CreateSubBitmap(-2, 2, 5, 5), LBitmap::LockRead));
    EXPECT_EQ(edge->GetWidth(), 3);
    EXPECT_EQ(edge->GetHeight(), 2);
    EXPECT_EQ(edge->GetOffsetX(), 2);
    EXPECT_EQ(edge->GetOffsetY(), 0);
    EXPECT_EQ(*edge->GetPixelAddress(0, 0), SheetPixel(0, 2));
    EXPECT_EQ(edge->GetPixelAddress(3, 0), nullptr);

    const ConstRCPtr<LBitmapData> outside(new LBitmapData(sheet->CreateSubBitmap(20, 20, 5, 5), LBitmap::LockRead));
    EXPECT_EQ(outside->GetWidth(), 0);
    EXPECT_EQ(outside->GetPixelAddress(0, 0), nullptr);
}

TEST_F(BitmapTest, AWriteLockMarksTheImageChanged)
{
    const RCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap(PointL{2, 2}, Color(0, 0, 0, 1));
    const uint32_t before = bitmap->GetImage()->GetGeneration();
    { const ConstRCPtr<LBitmapData> read(new LBitmapData(bitmap, LBitmap::LockRead)); }
    EXPECT_EQ(bitmap->GetImage()->GetGeneration(), before);
    { const ConstRCPtr<LBitmapData> write(new LBitmapData(bitmap, LBitmap::LockRead | LBitmap::LockWrite)); }
    EXPECT_NE(bitmap->GetImage()->GetGeneration(), before);
}

// ---------------------------------------------------------------------------
// Tinting and filling

struct TintCase {
    const char* what;
    uint32_t pixel;
    ColorizerFill fill;
    float modifier;
    uint32_t expected;
};

TEST_F(BitmapTest, ApplyColorizerTintsBlueGreenRedAndKeepsAlpha)
{
    const Color red(1, 0, 0, 1);
    const TintCase cases[] = {
        {"white, red at half", 0xFFFFFFFFu, {ColorizerFill::SolidFill, red, Color()}, 0.5f, 0xFFFF8080u},
        {"alpha untouched", 0x40FFFFFFu, {ColorizerFill::SolidFill, red, Color()}, 0.5f, 0x40FF8080u},
        {"gradient of equal colours is solid", 0xFFFFFFFFu, {ColorizerFill::LinearGradient, red, red}, 0.5f,
         0xFFFF8080u},
        {"full tint", 0xFF123456u, {ColorizerFill::SolidFill, Color(0, 0, 1, 1), Color()}, 1.0f, 0xFF0000FFu},
        {"no tint", 0xFF123456u, {ColorizerFill::SolidFill, red, Color()}, 0.0f, 0xFF123456u},
        {"modifier above 1 clamps at 0", 0xFFFFFFFFu, {ColorizerFill::SolidFill, red, Color()}, 3.0f, 0xFFFF0000u},
        {"channel above 1 clamps at 255", 0xFF000000u, {ColorizerFill::SolidFill, Color(2, 0, 0, 1), Color()}, 1.0f,
         0xFFFF0000u},
        {"negative channel clamps at 0", 0xFF808080u, {ColorizerFill::SolidFill, Color(-1, 0, 0, 1), Color()},
         1.0f, 0xFF000000u},
        {"NaN channel gives 0", 0xFF808080u,
         {ColorizerFill::SolidFill, Color(std::numeric_limits<float>::quiet_NaN(), 0, 0, 1), Color()}, 1.0f,
         0xFF000000u},
    };
    for (const TintCase& c : cases) {
        const RCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap(PointL{3, 2}, Color::FromARGB(c.pixel));
        LBitmap::ApplyColorizer(bitmap, &c.fill, c.modifier);
        EXPECT_EQ(PixelsOf(*bitmap->GetImage()), std::vector<uint32_t>(6, c.expected)) << c.what;
    }
}

TEST_F(BitmapTest, ApplyColorizerTintsOnlyTheRectangleInsideTheImage)
{
    const RCPtr<LBitmap> root = LBitmap::CreateFilledBitmap(PointL{4, 3}, Color(1, 1, 1, 1));
    const ColorizerFill black{ColorizerFill::SolidFill, Color(0, 0, 0, 1), Color()};
    LBitmap::ApplyColorizer(root->CreateSubBitmap(2, 1, 5, 5), &black, 1.0f);
    const uint32_t w = 0xFFFFFFFFu, k = 0xFF000000u;
    EXPECT_EQ(PixelsOf(*root->GetImage()), (std::vector<uint32_t>{w, w, w, w, w, w, k, k, w, w, k, k}));
    // Entirely outside: nothing to tint, nothing touched.
    LBitmap::ApplyColorizer(root->CreateSubBitmap(-10, -10, 3, 3), &black, 1.0f);
    EXPECT_EQ(PixelsOf(*root->GetImage()), (std::vector<uint32_t>{w, w, w, w, w, w, k, k, w, w, k, k}));
}

TEST_F(BitmapTest, RealGradientsAndMissingArgumentsThrow)
{
    const RCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap(PointL{2, 2}, Color(1, 1, 1, 1));
    const ColorizerFill gradient{ColorizerFill::RadialGradient, Color(1, 0, 0, 1), Color(0, 0, 1, 1)};
    const ColorizerFill solid{ColorizerFill::SolidFill, Color(1, 0, 0, 1), Color()};
    const std::string gradientText =
        "Domain Error : QL::LBitmap::CreateGradientFilledBitmap : Utilities\\Graphics\\Bitmap : Line 356";

    EXPECT_EQ(ThrownText<std::domain_error>([&] { LBitmap::ApplyColorizer(bitmap, &gradient, 1.0f); }), gradientText);
    EXPECT_EQ(PixelsOf(*bitmap->GetImage()), std::vector<uint32_t>(4, 0xFFFFFFFFu));
    EXPECT_EQ(ThrownText<std::runtime_error>([&] { LBitmap::ApplyColorizer(nullptr, &solid, 1.0f); }),
              "Runtime Error : QL::LBitmap::ApplyColorizer : Utilities\\Graphics\\Bitmap : Line 368");
    EXPECT_EQ(ThrownText<std::runtime_error>(
                  [&] { LBitmap::ApplyColorizer(bitmap, static_cast<const ColorizerFill*>(nullptr), 1.0f); }),
              "Runtime Error : QL::LBitmap::ApplyColorizer : Utilities\\Graphics\\Bitmap : Line 368");
    EXPECT_EQ(ThrownText<std::domain_error>([&] { LBitmap::ApplyColorizer(bitmap, &solid, 1.0f, bitmap); }),
              "Domain Error : QL::LBitmap::ApplyColorizer : Utilities\\Graphics\\Bitmap : Line 434");
    const Color colors[2] = {Color(1, 0, 0, 1), Color(1, 0, 0, 1)};
    EXPECT_EQ(ThrownText<std::domain_error>([&] { LBitmap::CreateGradientFilledBitmap(PointL{2, 2}, colors, false); }),
              gradientText);
    const ColorizerFill* missing = nullptr;
    EXPECT_EQ(ThrownText<std::runtime_error>([&] { LBitmap::CreateColorizedBitmap(missing, 1.0f, PointL{1, 1}); }),
              "Runtime Error : Null Pointer : QL::LBitmap::CreateColorizedBitmap : Utilities\\Graphics\\Bitmap : Line 292");
}

TEST_F(BitmapTest, ASecondPixelBufferIsNotSupported)
{
    const RCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap(PointL{2, 2}, Color(1, 1, 1, 1));
    auto second = QL::LPixelBuffer<uint32_t>::Create(2, 2, 0);
    auto* buffer = const_cast<QL::LPixelBuffer<uint32_t>*>(second.Get());
    EXPECT_EQ(ThrownText<std::domain_error>([&] {
                  const ConstRCPtr<LBitmapData> data(new LBitmapData(bitmap, LBitmap::LockRead, buffer));
              }),
              "Domain Error : QL::LBitmapData::LBitmapData : Utilities\\Graphics\\Bitmap : Line 479");
}

TEST_F(BitmapTest, FilledAndColorizedBitmaps)
{
    const RCPtr<LBitmap> filled = LBitmap::CreateFilledBitmap(PointL{3, 2}, Color(1, 0.5f, 0, 0.25f));
    EXPECT_EQ(filled->GetRect(), (RectL{0, 0, 3, 2}));
    EXPECT_EQ(PixelsOf(*filled->GetImage()), std::vector<uint32_t>(6, 0x40FF8000u));

    const ColorizerFill solid{ColorizerFill::SolidFill, Color(0, 0, 1, 1), Color()};
    const RCPtr<LBitmap> colorized = LBitmap::CreateColorizedBitmap(&solid, 0.5f, PointL{2, 1});
    EXPECT_EQ(PixelsOf(*colorized->GetImage()), std::vector<uint32_t>(2, 0x800000FFu));

    struct SizeCase {
        PointL size;
        const char* expected;
    };
    const SizeCase sizes[] = {
        {{0, 10}, "Runtime Error : QL::LBitmap::CreateFilledBitmap : Utilities\\Graphics\\Bitmap : Line 321"},
        {{10, -3}, "Runtime Error : QL::LBitmap::CreateFilledBitmap : Utilities\\Graphics\\Bitmap : Line 321"},
        {{2147483647, 2147483647}, "bad allocation"},  // width * height wraps in 32 bits
        {{65536, 65536}, "bad allocation"},
    };
    for (const SizeCase& c : sizes)
        EXPECT_EQ(ThrownText<std::exception>([&] { LBitmap::CreateFilledBitmap(c.size, Color()); }), c.expected)
            << c.size.x << " x " << c.size.y;
    EXPECT_EQ(ThrownText<std::runtime_error>([&] { LBitmap::CreateColorizedBitmap(&solid, 1.0f, PointL{0, 1}); }),
              "Runtime Error : QL::LBitmap::CreateColorizedBitmap : Utilities\\Graphics\\Bitmap : Line 292");
}

TEST_F(BitmapTest, PartBitmaps)
{
    const ConstRCPtr<LBitmap> sheet = LBitmap::GetBitmap(u"::Sheet.png");
    ASSERT_TRUE(sheet);
    const ConstRCPtr<LBitmap> image = sheet->CreateSubBitmap(0, 0, 2, 1);
    const ConstRCPtr<LBitmap> second = sheet->CreateSubBitmap(0, 3, 2, 1);
    const ColorizerFill black{ColorizerFill::SolidFill, Color(0, 0, 0, 1), Color()};
    const ColorizerFill none{ColorizerFill::SolidFill, Color(0, 0, 0, 0), Color()};

    const RCPtr<LBitmap> fill = LBitmap::CreatePartBitmap(&black, 1.0f, PointL{3, 1}, nullptr, nullptr);
    EXPECT_EQ(PixelsOf(*fill->GetImage()), std::vector<uint32_t>(3, 0xFF000000u));

    const RCPtr<LBitmap> tinted = LBitmap::CreatePartBitmap(&black, 1.0f, PointL{9, 9}, image, nullptr);
    EXPECT_EQ(PixelsOf(*tinted->GetImage()), std::vector<uint32_t>(2, 0xFF000000u));
    EXPECT_EQ(PixelAt(*sheet, 1, 0), SheetPixel(1, 0));  // the source is not tinted

    const RCPtr<LBitmap> plain = LBitmap::CreatePartBitmap(&none, 1.0f, PointL{9, 9}, nullptr, second);
    EXPECT_EQ(PixelsOf(*plain->GetImage()), (std::vector<uint32_t>{SheetPixel(0, 3), SheetPixel(1, 3)}));

    EXPECT_EQ(ThrownText<std::domain_error>(
                  [&] { LBitmap::CreatePartBitmap(&black, 1.0f, PointL{9, 9}, image, second); }),
              "Domain Error : QL::LBitmap::ApplyColorizer : Utilities\\Graphics\\Bitmap : Line 434");
}

TEST(ColorizerFill, TakesTheSkinColorizersFields)
{
    struct SkinColorizer {
        int32_t ColorType;
        QL::Color Color;
        QL::Color GradientEndColor;
    } skin{2, QL::Color(1, 0, 0, 1), QL::Color(0, 1, 0, 1)};
    const ColorizerFill fill = ColorizerFill::From(skin);
    EXPECT_EQ(fill.colorType, 2);
    EXPECT_EQ(fill.color, skin.Color);
    EXPECT_EQ(fill.gradientEndColor, skin.GradientEndColor);
    EXPECT_FALSE(fill.IsSolid());
}

} // namespace

#if __has_include(<ql/Colorizer.h>)
#include <ql/Colorizer.h>

namespace {

// The skin colorizer's forms pass its fill kind and colours on.
TEST_F(BitmapTest, SkinColorizersTintAndFill)
{
    const ConstRCPtr<QL::LColorizer> red(
        new QL::LColorizer(u"red", QL::LColorizer::SolidFill, Color(1, 0, 0, 1), Color(), 0, 0, 0, 0));
    const RCPtr<LBitmap> white = LBitmap::CreateFilledBitmap(PointL{1, 1}, Color(1, 1, 1, 1));
    LBitmap::ApplyColorizer(white, red.Get(), 0.5f);
    EXPECT_EQ(PixelAt(*white, 0, 0), 0xFFFF8080u);
    const RCPtr<LBitmap> part = LBitmap::CreatePartBitmap(red.Get(), 1.0f, PointL{2, 1}, nullptr, nullptr);
    EXPECT_EQ(PixelsOf(*part->GetImage()), std::vector<uint32_t>(2, 0xFFFF0000u));
    const QL::LColorizer* missing = nullptr;
    EXPECT_THROW(LBitmap::ApplyColorizer(white, missing, 1.0f), std::runtime_error);
}

} // namespace
#endif
