// The updater's application object as the MIDI updater builds it: its name,
// settings files, cursors, renderer and main control, and the processor it
// hands to the window.
#include "TextHelpers.h"

#include "UI/Application.h"
#include "UI/UpdateProcessorSource.h"

#include <ql/ControlFactory.h>
#include <ql/FrameworkApp.h>

#include <gtest/gtest.h>

namespace {

using qltest::U8;

class UpdaterApplication : public ::testing::Test
{
protected:
    QL::RCPtr<QL::LControlFactory> factory{new QL::LControlFactory(QL::WString(u"Torrent"))};
    QL::RCPtr<LApplication> app{new LApplication(factory, QL::ConstRCPtr<QL::LStringTable>(), QL::WString())};
};

TEST_F(UpdaterApplication, NamesItselfOnceFromLiteralPieces)
{
    EXPECT_EQ(U8(LApplication::GetApplicationName()), "Valtro DJ_DEVICE_FAMILY_NAME_String_FirmwareUpdater");
    EXPECT_EQ(&LApplication::GetApplicationName(), &LApplication::GetApplicationName());
}

TEST_F(UpdaterApplication, WhatItTellsTheFramework)
{
    EXPECT_EQ(U8(app->GetMainControlName()), "mainControl");
    EXPECT_EQ(U8(app->GetSettingsVersion()), "1_0_0");
    EXPECT_EQ(app->GetRendererType(), 1);
    // Only the application and the user settings exist.
    EXPECT_EQ(app->GetSettingsFile(2), 0u);
    EXPECT_EQ(app->GetSettingsFile(-1), 0u);
}

TEST_F(UpdaterApplication, ItsOwnCursorsAreNone)
{
    for (const char16_t* name : {u"UI_CURSOR_DROP_MOVE", u"UI_CURSOR_DROP_COPY", u"UI_CURSOR_SPLIT_V",
                                 u"UI_CURSOR_SPLIT_H", u"UI_CURSOR_ROTATE", u"UI_CURSOR_MAG", u"UI_CURSOR_MAG_PLUS",
                                 u"UI_CURSOR_MAG_MINUS"})
        EXPECT_EQ(app->LoadCursor(QL::WString(name)), nullptr) << U8(QL::WString(name));
}

TEST_F(UpdaterApplication, HandsTheWindowItsProcessorAndMayCloseWithoutOne)
{
    EXPECT_EQ(GetUpdateProcessorSource(), static_cast<IUpdateProcessorSource*>(app.Get()));
    EXPECT_FALSE(app->GetUpdateProcessor());
    EXPECT_TRUE(app->CanExit());
}

} // namespace
