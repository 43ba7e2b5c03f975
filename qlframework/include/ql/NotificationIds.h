/*
 * Supplies the UTF-16 texts that senders and receivers must share for a notification to find its
 * way. A receiver registers with a distributor under one of these texts, a sender creates a
 * notification from the same one, and interning turns both into a single pointer that selects the
 * client pool and the handler table entry. The constants hold no state and carry no flags:
 * coalescing is chosen per registration, not per id. RegisterClient and AddHandler take the text
 * itself, whereas FindClientPool and a Receivable key expect the pointer that InternId returned.
 */
#pragma once
// The notification ids of the system, as the texts they are interned from.
// Pass them to QL::LNotification::Create or QL::LNotification::InternId; ids
// are compared by their interned pointers, never by these arrays' addresses.
namespace QL {

// Being inline, each array is one object shared by all sources that include it, where plain
// constexpr would give every source its own copy. Delivery relies on neither, since the characters
// are interned first.
inline constexpr char16_t NID_DEVICE_STATE_CHANGE[] = u"NID_DEVICE_STATE_CHANGE";
inline constexpr char16_t NID_FIRMWARE_FILE_STATE_CHANGE[] = u"NID_FIRMWARE_FILE_STATE_CHANGE";
inline constexpr char16_t NID_FIRMWARE_UPDATE_PROGRESS[] = u"NID_FIRMWARE_UPDATE_PROGRESS";
inline constexpr char16_t NID_FIRMWARE_UPDATE_COMPLETED[] = u"NID_FIRMWARE_UPDATE_COMPLETED";
inline constexpr char16_t NID_FOUND_DEVICE_LIST_CHANGE[] = u"NID_FOUND_DEVICE_LIST_CHANGE";
inline constexpr char16_t NID_MIDI_DATA_CAPTURED[] = u"NID_MIDI_DATA_CAPTURED";
// A queue delivers this one itself when ProcessNotifications is called with idle true, after the
// drain step, so a receiver gets it by registering with that queue's distributor and nobody has to
// post it.
inline constexpr char16_t NID_IDLE[] = u"NID_IDLE";
inline constexpr char16_t NID_APP_EXIT_REQ[] = u"NID_APP_EXIT_REQ";
inline constexpr char16_t NID_LEFT_CLICK[] = u"NID_LEFT_CLICK";
inline constexpr char16_t NID_MIDDLE_CLICK[] = u"NID_MIDDLE_CLICK";
inline constexpr char16_t NID_RIGHT_CLICK[] = u"NID_RIGHT_CLICK";
inline constexpr char16_t NID_MOUSE_MOVE[] = u"NID_MOUSE_MOVE";
inline constexpr char16_t NID_MOUSE_DOWN[] = u"NID_MOUSE_DOWN";
inline constexpr char16_t NID_MOUSE_UP[] = u"NID_MOUSE_UP";
inline constexpr char16_t NID_CONDITION_CHANGE[] = u"NID_CONDITION_CHANGE";
inline constexpr char16_t NID_HAS_FOCUS_CONDITION_CHANGE[] = u"NID_HAS_FOCUS_CONDITION_CHANGE";
inline constexpr char16_t NID_CONTAINS_FOCUS_CONDITION_CHANGE[] = u"NID_CONTAINS_FOCUS_CONDITION_CHANGE";
inline constexpr char16_t NID_HOVER_CONDITION_CHANGE[] = u"NID_HOVER_CONDITION_CHANGE";
inline constexpr char16_t NID_CAPTURE_CONDITION_CHANGE[] = u"NID_CAPTURE_CONDITION_CHANGE";
inline constexpr char16_t NID_LEFT_DRAG_CONDITION_CHANGE[] = u"NID_LEFT_DRAG_CONDITION_CHANGE";
inline constexpr char16_t NID_MIDDLE_DRAG_CONDITION_CHANGE[] = u"NID_MIDDLE_DRAG_CONDITION_CHANGE";
inline constexpr char16_t NID_RIGHT_DRAG_CONDITION_CHANGE[] = u"NID_RIGHT_DRAG_CONDITION_CHANGE";
inline constexpr char16_t NID_ENABLED_CONDITION_CHANGE[] = u"NID_ENABLED_CONDITION_CHANGE";
// The quoted text is the identity, letter for letter. Code that spells the id out as a literal
// instead of using the constant must match it exactly, or it interns to another pointer and its
// registration never matches.
inline constexpr char16_t NID_VISIBLITY_CONDITION_CHANGE[] = u"NID_VISIBLITY_CONDITION_CHANGE";
// Ids match whole, never by prefix: a client registered only for this one is not offered
// NID_VALUE_CHANGE_KEY_DOWN or NID_VALUE_CHANGE_CAPTURE, which have pools of their own.
inline constexpr char16_t NID_VALUE_CHANGE[] = u"NID_VALUE_CHANGE";
inline constexpr char16_t NID_SCROLL_OFFSET_CHANGE[] = u"NID_SCROLL_OFFSET_CHANGE";
inline constexpr char16_t NID_SIBLING_KEY[] = u"NID_SIBLING_KEY";
inline constexpr char16_t NID_DIALOG_CLOSING[] = u"NID_DIALOG_CLOSING";
inline constexpr char16_t NID_DIALOG_CLOSED[] = u"NID_DIALOG_CLOSED";
inline constexpr char16_t NID_CLIENT_EXTENT_CHANGE[] = u"NID_CLIENT_EXTENT_CHANGE";
inline constexpr char16_t NID_SIMULATE_CLICK[] = u"NID_SIMULATE_CLICK";
inline constexpr char16_t NID_BUTTON_AUTOREPEAT[] = u"NID_BUTTON_AUTOREPEAT";
inline constexpr char16_t NID_SELECTION_CHANGE[] = u"NID_SELECTION_CHANGE";
inline constexpr char16_t NID_ITEM_ACTIVATED[] = u"NID_ITEM_ACTIVATED";
inline constexpr char16_t NID_ITEM_LEFT_DRAG_CONDITION_CHANGE[] = u"NID_ITEM_LEFT_DRAG_CONDITION_CHANGE";
inline constexpr char16_t NID_ITEM_HOVER_CONDITION_CHANGE[] = u"NID_ITEM_HOVER_CONDITION_CHANGE";
inline constexpr char16_t NID_ITEM_DOUBLE_CLICKED[] = u"NID_ITEM_DOUBLE_CLICKED";
inline constexpr char16_t NID_ITEM_CHECK_CHANGE[] = u"NID_ITEM_CHECK_CHANGE";
inline constexpr char16_t NID_ITEM_CHECKBOX_CLICKED[] = u"NID_ITEM_CHECKBOX_CLICKED";
inline constexpr char16_t NID_TEXTBOX_VALIDATING[] = u"NID_TEXTBOX_VALIDATING";
inline constexpr char16_t NID_TEXTBOX_VALIDATED[] = u"NID_TEXTBOX_VALIDATED";
inline constexpr char16_t NID_TEXTBOX_TEXT_CHANGE[] = u"NID_TEXTBOX_TEXT_CHANGE";
inline constexpr char16_t NID_DROPDOWN_OPENING[] = u"NID_DROPDOWN_OPENING";
inline constexpr char16_t NID_TAB_SELECTED[] = u"NID_TAB_SELECTED";
inline constexpr char16_t NID_VALUE_CHANGE_KEY_DOWN[] = u"NID_VALUE_CHANGE_KEY_DOWN";
inline constexpr char16_t NID_VALUE_CHANGE_KEY_UP[] = u"NID_VALUE_CHANGE_KEY_UP";
inline constexpr char16_t NID_VALUE_CHANGE_CAPTURE[] = u"NID_VALUE_CHANGE_CAPTURE";
inline constexpr char16_t NID_CLIPLIGHT_UNLATCHED[] = u"NID_CLIPLIGHT_UNLATCHED";
inline constexpr char16_t NID_SET_STATUS_TEXT[] = u"NID_SET_STATUS_TEXT";
inline constexpr char16_t NID_EDIT_CUT_REQ[] = u"NID_EDIT_CUT_REQ";
inline constexpr char16_t NID_EDIT_COPY_REQ[] = u"NID_EDIT_COPY_REQ";
inline constexpr char16_t NID_EDIT_PASTE_REQ[] = u"NID_EDIT_PASTE_REQ";
inline constexpr char16_t NID_EDIT_DELETE_REQ[] = u"NID_EDIT_DELETE_REQ";
inline constexpr char16_t NID_MENU_FILE_SELECT[] = u"NID_MENU_FILE_SELECT";
inline constexpr char16_t NID_MENU_FILE_EXIT_REQ[] = u"NID_MENU_FILE_EXIT_REQ";
// Position in this list means nothing, as handler tables order their keys by interned pointer; a
// new id needs only its own line with a text no other constant uses.
inline constexpr char16_t NID_MENU_OPTIONS_ALLOW_DOWNGRADE[] = u"NID_MENU_OPTIONS_ALLOW_DOWNGRADE";

} // namespace QL
