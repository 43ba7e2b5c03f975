// A control's right-click menu: the menus its string table defines, the
// pop-up that shows one at the pointer, and the shortcuts of its commands.
#include <ql/Control.h>

#include <ql/ApplicationServices.h>
#include <ql/ControlFactory.h>
#include <ql/KeyCode.h>
#include <ql/MenuDescriptor.h>
#include <ql/PopupMenu.h>
#include <ql/RootWindow.h>

namespace QL {

namespace {

constexpr char16_t kContextMenuName[] = u"contextMenu";

const LKeyBindingMap* WindowBindings(const LControl& control, RCPtr<LRootWindow>& root)
{
    root = control.GetRootWindow();
    return root ? &root->GetKeyBindings() : nullptr;
}

} // namespace

QLRESULT LControl::GetContextMenuDescriptor(std::vector<RCPtr<LMenuDescriptor>>& menus) const
{
    const ConstRCPtr<LStringTable> table = GetStringTable();
    if (!table)
        return S_OK;
    for (const LMenuDescriptor::Entries& entries : LMenuDescriptor::GetContextMenuEntries(*table))
        menus.push_back(LMenuDescriptor::BuildFromEntries(entries));
    return S_FALSE;
}

QLRESULT LControl::ShowContextMenu(const RCPtr<LRefCountedObject>& menu)
{
    const RCPtr<LMenuDescriptor> descriptor(dynamic_cast<LMenuDescriptor*>(menu.Get()));
    if (!descriptor)
        return E_INVALIDARG;
    const RCPtr<LControlFactory> factory = GetApplicationServices().GetControlFactory();
    const ConstRCPtr<LControlDescriptor> skin =
        factory ? factory->FindControlDescriptor(WString(kContextMenuName)) : nullptr;
    if (!skin)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    // A menu still open here makes room for the new one.
    if (const RCPtr<LControl> open = FindChild(WString(kContextMenuName))) {
        auto* popup = dynamic_cast<LPopupMenu*>(open.Get());
        if (!popup)
            return E_FAIL;
        popup->CloseMenu();
    }
    const RCPtr<LControl> made = factory->CreateControlFromDescriptor(skin, ConstRCPtr<LControl>(this));
    const RCPtr<LPopupMenu> popup(dynamic_cast<LPopupMenu*>(made.Get()));
    if (!popup || popup->GetParent().Get() != this) {
        if (made)
            made->Detach();
        return E_FAIL;
    }
    popup->SetVisible(false);
    popup->SetMenu(descriptor);
    PrepareContextMenu(popup);
    popup->Popup();
    return S_OK;
}

QLRESULT LControl::SetContextMenu(const RCPtr<LMenuDescriptor>& menu)
{
    if (const RCPtr<LMenuDescriptor> old = RCPtr<LMenuDescriptor>(dynamic_cast<LMenuDescriptor*>(m_contextMenu.Get())))
        BindMenuShortcuts(old, false);
    m_contextMenu = RCPtr<LRefCountedObject>(menu);
    if (menu)
        BindMenuShortcuts(menu, true);
    return S_OK;
}

QLRESULT LControl::BindMenuShortcuts(const RCPtr<LMenuDescriptor>& menu, bool bind)
{
    if (!menu)
        return E_INVALIDARG;
    if (!m_handler)
        return E_FAIL;
    RCPtr<LRootWindow> root;
    const LKeyBindingMap* window = WindowBindings(*this, root);
    const LKeyBindingMap* global = GetApplicationServices().GetGlobalKeyBindings();
    for (uint32_t i = 0; i < menu->GetItemCount(); ++i) {
        const RCPtr<LMenuItemDescriptor>& item = menu->GetItem(i);
        if (item->HasSubmenu()) {
            BindMenuShortcuts(RCPtr<LMenuDescriptor>(item), bind);
            continue;
        }
        const WString& command = item->mCommand;
        if (command.IsEmpty() || !((window && window->HasCommand(command)) || (global && global->HasCommand(command))))
            continue;
        if (bind)
            m_handler->RegisterDirectHandler(&LControl::OnMenuShortcut, command.c_str());
        else
            m_handler->RemoveHandler(nullptr, command.c_str());
    }
    return S_OK;
}

int32_t LControl::OnMenuShortcut(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    const WString command = LNotification::GetIdText(notification->GetId());
    RCPtr<LRootWindow> root;
    const LKeyBindingMap* window = WindowBindings(*this, root);
    if (window && window->HasCommand(command)) {
        // Where the window's key for the command would have sent it.
        if (const RCPtr<LNotification> again = LNotification::Create(command.c_str()))
            root->PostNotification(again);
        return 1;
    }
    const LKeyBindingMap* global = GetApplicationServices().GetGlobalKeyBindings();
    if (global && global->HasCommand(command)) {
        // The global key bound to the command sends the command: a key is
        // bound to one command only.
        const KeyCode key = global->GetFirstKeyForCommand(command);
        GetApplicationServices().ProcessGlobalHotKey(key.Code, key.SideModifiers);
    }
    return 1;
}

} // namespace QL
