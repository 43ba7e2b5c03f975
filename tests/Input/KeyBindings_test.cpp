#include <ql/GlobalHotKeyManager.h>
#include <ql/KeyBindingMap.h>
#include <ql/NotificationCenter.h>
#include <ql/NotificationCenterManager.h>
#include <ql/NotificationClient.h>
#include <ql/StringTable.h>

#include "TextHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace QL;
using qltest::U8;
using qltest::W;

constexpr uint32_t kDown = KeyCode::kKeyDown, kCtrl = KeyCode::kCtrl, kShift = KeyCode::kShift,
                   kAlt = KeyCode::kAlt;

KeyCode Key(uint32_t code) { return KeyCode::FromWords(code, 0, 0); }
uint32_t Vk(uint32_t vk) { return vk << 16 | kDown; }

ConstRCPtr<LStringTable> Table(const std::vector<std::pair<const char16_t*, const char16_t*>>& entries)
{
    StringMap map;
    for (const auto& [key, text] : entries)
        map[WString(key)] = WString(text);
    return ConstRCPtr<LStringTable>(new LStringTable(map));
}

TEST(KeyBindingMap, LoadsTheEntriesOfItsPrefixFromAStringTable)
{
    LKeyBindingMap map;
    ASSERT_EQ(map.LoadFromStringTable(Table({
                                          {u"GHK.Edit.NID_EDIT_COPY_REQ", u"CTRL VKEY_C"},
                                          {u"GHK.NID_DUP_F1", u"VKEY_F1"},
                                          {u"GHK.NID_HELP", u"VKEY_F1"},        // F1 is taken by the key before
                                          {u"GHK.NID_HELP2", u"shift VKEY_F1"},
                                          {u"GHK.NID_NONE", u""},               // no key
                                          {u"GHK.NID_CHAR", u"q"},
                                          {u"GHK.", u"VKEY_F9"},                // no command name
                                          {u"GHKX.NID_OTHER", u"VKEY_F2"},      // another prefix
                                          {u"GHK", u"VKEY_F3"},
                                          {u"LHK.NID_LOCAL", u"VKEY_F4"},
                                          {u"ghk.NID_LOWER", u"VKEY_F5"},
                                      }),
                                      u"GHK"),
              S_OK);

    const struct {
        const char16_t* command;
        std::vector<uint32_t> keys;
    } cases[] = {
        {u"NID_EDIT_COPY_REQ", {Vk('C') | kCtrl}},  // the text after the last point, not the group word
        {u"Edit", {}},
        {u"NID_DUP_F1", {Vk(112)}},
        {u"NID_HELP", {}},
        {u"NID_HELP2", {Vk(112) | kShift}},
        {u"NID_NONE", {}},
        {u"NID_CHAR", {u'q'}},
        {u"NID_OTHER", {}},
        {u"NID_LOCAL", {}},
        {u"NID_LOWER", {}},
        {u"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(WString(c.command)));
        const Array<KeyCode> keys = map.GetKeysForCommand(c.command);
        ASSERT_EQ(keys.GetCount(), c.keys.size());
        for (uint32_t i = 0; i < keys.GetCount(); ++i)
            EXPECT_EQ(keys.GetAt(i).Code, c.keys[i]);
        EXPECT_EQ(map.HasCommand(c.command), !c.keys.empty());
        EXPECT_EQ(map.GetFirstKeyForCommand(c.command).Code, c.keys.empty() ? 0x80000000u : c.keys[0]);
    }
    // Only the F keys named above, nothing from other prefixes.
    EXPECT_EQ(U8(map.FindCommand(Key(Vk(113)))), "");
    EXPECT_EQ(U8(map.FindCommand(Key(Vk(120)))), "");
    EXPECT_EQ(map.LoadFromStringTable(ConstRCPtr<LStringTable>(), u"GHK"), E_INVALIDARG);
}

TEST(KeyBindingMap, FindsCommandsByShortcutEquality)
{
    LKeyBindingMap map;
    ASSERT_EQ(map.AddBinding(Key(u'q'), u"NID_QUIT"), S_OK);
    ASSERT_EQ(map.AddBinding(Key(Vk('S') | kCtrl), u"NID_SAVE"), S_OK);
    ASSERT_EQ(map.AddBinding(Key(Vk('S') | kCtrl | kShift), u"NID_SAVE_AS"), S_OK);
    ASSERT_EQ(map.AddBinding(Key(Vk(116)), u"NID_SAVE"), S_OK);  // a second key for one command

    const struct {
        uint32_t code;
        const char* command;
    } cases[] = {
        {u'q', "NID_QUIT"},
        {u'q' | kShift, "NID_QUIT"},  // a character answers with Shift or Ctrl too
        {u'q' | kCtrl, "NID_QUIT"},
        {u'q' | kAlt, ""},
        {u'Q', ""},
        {Vk('S') | kCtrl, "NID_SAVE"},
        {Vk('S'), ""},                // a virtual key needs its exact modifiers
        {Vk('S') | kCtrl | kShift, "NID_SAVE_AS"},
        {Vk(116), "NID_SAVE"},
        {(Vk(116) & ~kDown), ""},
        {0x80000000, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(U8(map.FindCommand(Key(c.code))), c.command) << std::hex << c.code;

    // The first binding of a key wins; equal keys and empty names are refused.
    EXPECT_EQ(map.AddBinding(Key(Vk('S') | kCtrl), u"NID_OTHER"), E_INVALIDARG);
    EXPECT_EQ(map.AddBinding(Key(u'q' | kCtrl), u"NID_OTHER"), E_INVALIDARG);
    EXPECT_EQ(map.AddBinding(Key(Vk(117)), u""), E_INVALIDARG);
    EXPECT_FALSE(map.HasCommand(u"NID_OTHER"));
    EXPECT_EQ(map.GetKeysForCommand(u"NID_SAVE").GetCount(), 2u);
    EXPECT_EQ(map.GetFirstKeyForCommand(u"NID_SAVE").Code, Vk('S') | kCtrl);
}

// Records the notifications of the given ids that reach the application center.
class Recorder : public LNotificationClient
{
public:
    void Receive(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification) override
    {
        ids.push_back(U8(LNotification::GetIdText(notification->GetId())));
        withData += notification->GetData() ? 1 : 0;
    }
    std::vector<std::string> ids;
    int withData = 0;
};

TEST(GlobalHotKeyManager, PostsTheBoundCommandToTheApplicationCenter)
{
    const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter();
    center->Flush();
    const RCPtr<Recorder> recorder(new Recorder());
    recorder->RegisterForNotification(RCPtr<LNotificationDistributor>(center), u"NID_HOTKEY_TEST_HELP");

    const RCPtr<LGlobalHotKeyManager> manager(new LGlobalHotKeyManager(center->GetPostingReceiver()));
    ASSERT_EQ(manager->GetKeyBindingMap().LoadFromStringTable(Table({{u"GHK.Help.NID_HOTKEY_TEST_HELP", u"VKEY_F1"}}),
                                                              u"GHK"),
              S_OK);

    EXPECT_EQ(manager->ProcessKey(Key(Vk(113))), S_FALSE);  // unbound: the key goes on
    EXPECT_EQ(manager->ProcessKey(KeyCode(112, true, 0, 0)), S_OK);
    // Posted, not delivered: it arrives at the next drain.
    EXPECT_TRUE(recorder->ids.empty());
    center->ProcessNotifications(false);
    EXPECT_EQ(recorder->ids, std::vector<std::string>{"NID_HOTKEY_TEST_HELP"});
    EXPECT_EQ(recorder->withData, 0);

    // Without a receiver the key still counts as handled.
    const RCPtr<LGlobalHotKeyManager> silent(new LGlobalHotKeyManager(RCPtr<LNotificationReceiver>()));
    silent->GetKeyBindingMap().AddBinding(Key(Vk(112)), u"NID_HOTKEY_TEST_HELP");
    EXPECT_EQ(silent->ProcessKey(Key(Vk(112))), S_OK);
    center->ProcessNotifications(false);
    EXPECT_EQ(recorder->ids.size(), 1u);

    recorder->UnregisterFromAllDistributors();
    center->Flush();
}

} // namespace
