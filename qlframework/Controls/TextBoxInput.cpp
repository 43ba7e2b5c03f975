// The text box's keys, pointer, focus, caret blinking, looks and skin.
#include <ql/TextBox.h>

#include <ql/ApplicationServices.h>
#include <ql/Color.h>
#include <ql/KeyCode.h>
#include <ql/Look.h>
#include <ql/MenuDescriptor.h>
#include <ql/NotificationIds.h>
#include <ql/Renderer.h>
#include <ql/RootWindow.h>

#include <algorithm>
#include <cmath>

namespace QL {

namespace {

namespace vk {
// These are the Windows virtual-key codes. Digits and letters need no constants because their
// codes equal their ASCII characters, which KeyDown relies on.
constexpr uint32_t kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kSpace = 0x20, kEnd = 0x23, kHome = 0x24,
                   kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28, kDelete = 0x2E;
}


} // namespace

// --- Keys -------------------------------------------------------------------------------

QLRESULT LTextBox::PreProcessKey(const RCPtr<LKeyParam>& key)
{
    if (!key)
        return S_FALSE;
    // Holds a reference for the whole call, so that the box outlives whatever its own handling of
    // the key sets off.
    const RCPtr<LControl> self(this);
    const uint32_t code = key->Code;
    if ((code & KeyCode::kNoKey) != 0)
        return S_FALSE;
    // An event without a virtual key carries a UTF-16 unit to type; one with a virtual key goes to
    // KeyDown. S_FALSE means the box did not take the key.
    if ((code & KeyCode::kVirtualKeyMask) == 0)
        return TypeCharacter(code & KeyCode::kCharacterMask);
    if ((code & KeyCode::kKeyDown) == 0)
        return S_OK;  // releases are ours
    return KeyDown(code) ? S_OK : S_FALSE;
}

QLRESULT LTextBox::TypeCharacter(uint32_t unit)
{
    // A character beyond the basic plane comes in two events: keep the
    // first half until the second arrives.
    uint32_t character = unit;
    // S_OK takes the first half although nothing is inserted yet. A later unit that is no second
    // half drops it again, because m_pendingHigh is cleared below.
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        m_pendingHigh = static_cast<char16_t>(unit);
        return S_OK;
    }
    WString text(static_cast<char16_t>(unit));
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (m_pendingHigh == 0)
            return S_OK;  // a lone second half is no character
        // Each half carries ten bits. For example, D83D and DE00 give 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600. The combined value serves the printable test only; the text inserted is
        // the pair itself.
        character = 0x10000 + ((static_cast<uint32_t>(m_pendingHigh) - 0xD800) << 10) + (unit - 0xDC00);
        const char16_t pair[] = {m_pendingHigh, static_cast<char16_t>(unit), 0};
        text = WString(pair);
    }
    m_pendingHigh = 0;
    if (character == u'\t' || !IsPrintableCharacter(character))
        return S_FALSE;
    // With m_filterAllows set, the filter lists the only characters accepted; otherwise it lists
    // those refused. A pair is looked up as a whole, never by its halves. A refused character
    // still counts as taken, and an empty filter lets every printable character through.
    if (!m_filter.IsEmpty()) {
        const bool listed = m_filter.View().find(text.View()) != std::u16string_view::npos;
        if (listed != m_filterAllows)
            return S_OK;
    }
    InsertText(text);
    return S_OK;
}

// Returns true when the box has used up the key and false when it should travel on. A key that
// changes nothing, such as Left at the start of the text, is still used up.
bool LTextBox::KeyDown(uint32_t code)
{
    // The virtual key sits above the low 16 bits, so 0x250000 becomes 0x25, the Left key.
    const uint32_t key = (code & KeyCode::kVirtualKeyMask) >> 16;
    const bool ctrl = (code & KeyCode::kCtrl) != 0;
    const bool shift = (code & KeyCode::kShift) != 0;
    const int32_t length = GetText().GetLength();
    switch (key) {
    case vk::kLeft:
    case vk::kRight: {
        const bool left = key == vk::kLeft;
        if (ctrl) {
            const int32_t target = left ? PreviousWordStart(m_caret) : NextWordStart(m_caret);
            if (shift) {
                SelectTo(target);
            } else {
                ClearSelection();
                MoveCaret(target, false);
            }
            return true;
        }
        if (!shift) {
            ClearSelection();
            MoveCaret(left ? StepBack(m_caret) : StepForward(m_caret), false);
            return true;
        }
        // At either end there is nothing to extend, and the selection must stay as it is.
        if (left ? m_caret <= 0 : m_caret >= length)
            return true;
        const int32_t next = left ? StepBack(m_caret) : StepForward(m_caret);
        // The distance is measured, not assumed to be 1, since StepBack and StepForward decide how
        // many units one step covers.
        const int32_t step = std::abs(next - m_caret);
        // The first shifted step starts a selection whose fixed end is the old caret: Left from
        // caret 5 to 4 selects start 4, length 1, anchor 5.
        if (m_selLength == 0) {
            SetSelection(std::min(m_caret, next), step, m_caret);
        } else if (left) {
            // A caret right of the anchor moves back towards it, so the selection shrinks: anchor
            // 2 and caret 5 go from length 3 to 2. Otherwise it grows leftwards, and start and
            // length change together to keep its right end in place.
            if (m_anchor < m_caret)
                SetSelection(m_selStart, m_selLength - step, m_anchor);
            else
                SetSelection(m_selStart - step, m_selLength + step, m_anchor);
        } else {
            // The mirror case: with caret 3 and anchor 5, Right moves the start to 4 and leaves
            // length 1. With the caret at or past the anchor, only the length grows.
            if (m_caret < m_anchor)
                SetSelection(m_selStart + step, m_selLength - step, m_anchor);
            else
                SetSelection(m_selStart, m_selLength + step, m_anchor);
        }
        MoveCaret(next, false);
        return true;
    }
    case vk::kHome:
    case vk::kEnd: {
        const bool home = key == vk::kHome;
        if (!shift) {
            ClearSelection();
            MoveCaret(home ? 0 : length, false);
        } else if (home && m_caret > 0) {
            // The selection runs from the anchor to the end of the text the key names. With anchor
            // 4 in ten units, Home gives start 0 and length 4, and End gives start 4 and length 6.
            SetSelection(0, m_anchor, m_anchor);
            MoveCaret(0, false);
        } else if (!home && m_caret < length) {
            SetSelection(m_anchor, length - m_anchor, m_anchor);
            MoveCaret(length, false);
        }
        return true;
    }
    case vk::kBack:
        // A selection is deleted instead of the character before the caret, not in addition to it.
        if (!DeleteSelection() && m_caret > 0) {
            const int32_t start = StepBack(m_caret);
            DeleteRange(start, m_caret - start);
        }
        return true;
    case vk::kDelete:
        if (DeleteSelection())
            return true;
        if (shift && !ctrl) {  // Shift+Delete works as Backspace
            if (m_caret > 0) {
                const int32_t start = StepBack(m_caret);
                DeleteRange(start, m_caret - start);
            }
        } else if (ctrl) {
            // Ctrl+Delete removes everything from the caret to the end of the text, with or
            // without Shift.
            DeleteRange(m_caret, length - m_caret);
        } else if (m_caret < length) {
            DeleteRange(m_caret, StepForward(m_caret) - m_caret);
        }
        return true;
    case vk::kReturn:
        // Return stays here while the text is invalid, so nothing further on can act on it; with
        // valid text it is passed on.
        return Validate()->Valid == 0;
    case vk::kUp:
    case vk::kDown:
    case vk::kTab:
        return false;
    default:
        break;
    }
    // Their characters come as character events; the key itself stays here.
    const bool typing = key == vk::kSpace || (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z');
    // Shift does not matter here, but with Ctrl, Alt or Cmd the key may be a shortcut and must
    // travel on.
    return typing && (code & (KeyCode::kCtrl | KeyCode::kAlt | KeyCode::kCmd)) == 0;
}

// --- Pointer ----------------------------------------------------------------------------

void LTextBox::OnLeftButtonDown(const RCPtr<LMouseButtonParam>& param)
{
    const int32_t index = IndexFromPoint(PointD{static_cast<double>(param->X), static_cast<double>(param->Y)});
    if ((param->Modifiers & MOUSEMOD_SHIFT) != 0) {
        SelectTo(index);
        return;
    }
    ClearSelection();
    MoveCaret(index, false);
    // The pressed position becomes the fixed end from which a following selection is measured.
    m_anchor = index;
}

void LTextBox::OnPointerMove(const RCPtr<LPointWithModifiersParam>& param)
{
    if (!m_leftDrag)
        return;
    SelectTo(IndexFromPoint(PointD{static_cast<double>(param->X), static_cast<double>(param->Y)}));
    UpdateLooks();
}

void LTextBox::PreLeftClick(const RCPtr<LMouseButtonParam>& param)
{
    // A double click, or a click with Ctrl held, selects a word; other clicks keep what the press
    // did.
    if (!param->IsDoubleClick && (param->Modifiers & MOUSEMOD_CTRL) == 0)
        return;
    const WString& text = GetText();
    // The word under the pointer, found from the character it is on: the
    // caret the press left before a word's first letter would give the
    // word before.
    const int32_t under = CharacterFromPoint(PointD{static_cast<double>(param->X), static_cast<double>(param->Y)});
    ClearSelection();
    MoveCaret(PreviousWordStart(StepForward(under)), false);
    int32_t end = NextWordStart(m_caret);
    // The next word's start may lie beyond the spaces after this one: in "one two" an end of 4 is
    // cut back to 3. The test against the caret keeps the selection from turning negative.
    while (end > m_caret && IsSpaceCharacter(text.GetAt(end - 1)))
        --end;
    SelectTo(end);
}

const PointD& LTextBox::SetScrollOffset(const PointD& offset)
{
    // The selection and look updates below run with the flag set, so if they scroll in turn, the
    // nested call just returns the current offset instead of recursing.
    if (m_settingOffset)
        return GetScrollOffset();
    m_settingOffset = true;
    const PointD& result = LScrollView::SetScrollOffset(offset);
    // Scrolling moves the text under a pointer that may be standing still, so no move event would
    // extend the selection. The cursor position is in root window coordinates and must be made
    // relative to the box first.
    if (m_leftDrag) {
        if (const RCPtr<LRootWindow> root = GetRootWindow()) {
            const PointL pointer = root->GetCursorPosition();
            const PointD origin = GetPositionInRootWindow();
            SelectTo(IndexFromPoint(PointD{pointer.x - origin.x, pointer.y - origin.y}));
        }
    }
    UpdateLooks();
    m_settingOffset = false;
    return result;
}

// --- Focus and caret ------------------------------------------------------------------------

QLRESULT LTextBox::SetFocus(bool first)
{
    if (HasFocus())
        Validate();
    return LScrollView::SetFocus(first);
}

bool LTextBox::CanReleaseFocus()
{
    // Invalid text keeps the focus in the box.
    return Validate()->Valid != 0;
}

void LTextBox::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    LScrollView::OnConditionsChanged(param);
    if (!param)
        return;
    // Both sets of conditions are compared so that the focus and drag work runs once per change,
    // not on each notification.
    const uint32_t now = param->CurrentConditions, before = param->PreviousConditions;
    if ((now & kCondHasFocus) && !(before & kCondHasFocus))
        FocusArrived();
    else if (!(now & kCondHasFocus) && (before & kCondHasFocus))
        FocusLeft();
    if ((before & kCondLeftDrag) && !(now & kCondLeftDrag)) {
        StopAutoScroll(0);
        StopAutoScroll(1);
    }
    UpdateLooks();
}

void LTextBox::FocusArrived()
{
    const RCPtr<LRootWindow> root = GetRootWindow();
    if (root) {
        const PointD at = GetPositionInRootWindow();
        const RectD area = GetTextArea();
        // The text area is passed in root window coordinates, so the box's own position is added.
        root->SetTextInputActive(true, RCPtr<LControl>(this),
                                 RectL{static_cast<int32_t>(at.x + area.x), static_cast<int32_t>(at.y + area.y),
                                       static_cast<int32_t>(area.width), static_cast<int32_t>(area.height)});
    }
    // The caret appears at once and stays for a full period, whatever blink phase it was left in.
    m_caretShown = true;
    m_nextBlink = Now() + kCaretShown;
    InvalidateWhole();
    // The flag pairs each start of idle notifications with one stop in FocusLeft, even if focus
    // arrives twice.
    if (!m_idleHeld) {
        m_idleHeld = true;
        StartIdleNotifications();
    }
}

void LTextBox::FocusLeft()
{
    if (const RCPtr<LRootWindow> root = GetRootWindow())
        root->SetTextInputActive(false, RCPtr<LControl>(this), RectL{});
    if (m_idleHeld) {
        m_idleHeld = false;
        StopIdleNotifications();
    }
    // Half a character typed before the focus left must not join with one typed after it returns.
    m_pendingHigh = 0;
    m_caretShown = false;
    // The base method is called directly, which scrolls back to the start of the text without the
    // drag selection and look update of the box's own override.
    LScrollView::SetScrollOffset(PointD{0, 0});
    InvalidateWhole();
}

void LTextBox::OnIdle()
{
    if (!HasFocus() || Now() < m_nextBlink)
        return;
    m_caretShown = !m_caretShown;
    // The next change is counted from now, not from the missed time, so a late idle pass causes no
    // burst of catching up.
    m_nextBlink = Now() + (m_caretShown ? kCaretShown : kCaretHidden);
    InvalidateWhole();
}

QLRESULT LTextBox::SetEnabled(bool enabled)
{
    const QLRESULT result = LScrollView::SetEnabled(enabled);
    UpdateLooks();
    return result;
}

// --- Looks and drawing ------------------------------------------------------------------------

void LTextBox::UpdateLooks()
{
    // A skin may supply fewer looks than the box knows, so the index is checked before the look is
    // fetched.
    const auto has = [this](int32_t index) { return GetLookCount() > static_cast<uint32_t>(index) && GetLook(index); };
    // The order sets the priority: disabled comes before the hint, and the hint before the focus,
    // hover and selection looks.
    if (!IsEnabled(true)) {
        ClearLookClipRegions();
        SelectLook(kLookDisabled);
        return;
    }
    if (!HasFocus() && GetText().IsEmpty() && !m_hint.IsEmpty()) {
        if (has(kLookHint) && GetLook(kLookHint)->GetFontText()) {
            const RectL hint = GetLook(kLookHint)->GetTextRect();
            RectRegion region;
            region.AddRect(RectD{static_cast<double>(hint.x), static_cast<double>(hint.y),
                                 static_cast<double>(hint.width), static_cast<double>(hint.height)});
            // Two looks show together here: the hint is confined to its text rectangle and the
            // background to the rest, so they do not paint over each other.
            SetLookClipRegion(kLookHint, region);
            if (has(kLookHintBackground))
                SetLookClipRegionComplement(kLookHintBackground, kLookHint);
            SelectLook(kLookHintBackground);
            SetLookWeight(kLookHint, 1.0f, false);
            return;
        }
    }
    const bool hot = m_hover || m_leftDrag;
    const int32_t base = HasFocus() ? (hot ? kLookFocusedHot : kLookFocused) : (hot ? kLookHot : kLookNormal);
    const int32_t selection = hot ? kLookSelectionHot : kLookSelection;
    // Regions left from an earlier selection or hint would go on cutting holes in the looks chosen
    // now.
    ClearLookClipRegions();
    if (HasFocus() && m_selLength > 0 && has(selection) && has(base)) {
        const RectF first = GetCharacterRect(m_selStart);
        const RectF last = GetCharacterRect(m_selStart + m_selLength - 1);
        // The rectangle spans from the first selected character's left edge to the last one's
        // right edge. Scrolling shifts only its origin: with edges at 10 and 48 and an offset of
        // 5, it starts at 5 and is 38 wide.
        RectD r{first.x - GetScrollOffset().x, first.y - GetScrollOffset().y, (last.x + last.width) - first.x,
                first.height};
        RectD cut;
        // A selection scrolled wholly out of the text area leaves no intersection, and the plain
        // look below is used.
        if (RectD::Intersect(cut, r, GetTextArea())) {
            RectRegion region;
            region.AddRect(cut);
            SetLookClipRegion(selection, region);
            SetLookClipRegionComplement(base, selection);
            SelectLook(base);
            SetLookWeight(selection, 1.0f, false);
            return;
        }
    }
    SelectLook(base);
}

QLRESULT LTextBox::DrawContent(const RCPtr<LRenderer>& renderer)
{
    // The content is drawn first so that the caret lies on top of it.
    const QLRESULT result = LScrollView::DrawContent(renderer);
    if (!renderer || !HasFocus() || !m_caretShown)
        return result;
    const float x = m_caretRect.x - static_cast<float>(GetScrollOffset().x);
    const float y = m_caretRect.y - static_cast<float>(GetScrollOffset().y);
    const uint32_t under = GetColorAtPoint(PointL{static_cast<int32_t>(std::lround(m_caretRect.x)),
                                                  static_cast<int32_t>(std::lround(m_caretRect.y))},
                                           GetActiveLookIndex());
    // The caret contrasts with the look's colour: 0x336699 averages (51 + 102 + 153) / 3 = 102,
    // which is dark enough for a white caret.
    const uint32_t average = (((under >> 16) & 0xFF) + ((under >> 8) & 0xFF) + (under & 0xFF)) / 3;
    const Color color = average < 129 ? Color(1, 1, 1, 1) : Color(0, 0, 0, 1);
    // A line is drawn centred on its coordinates, so the half unit makes it cover x to x + 1.
    renderer->DrawLine(PointF{x + 0.5f, y}, PointF{x + 0.5f, y + m_caretRect.height}, color, 1.0f);
    return result;
}

WString LTextBox::GetToolTipText() const
{
    return IsLabelTextClipped() ? GetText() : LScrollView::GetToolTipText();
}

// --- Skin and menu --------------------------------------------------------------------------------

QLRESULT LTextBox::ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor)
{
    // The text is saved before the base class applies the descriptor, because a descriptor's LABEL
    // serves here as the hint and must not replace what the box contains.
    const WString kept = GetText();
    const QLRESULT result = LScrollView::ApplyDescriptor(descriptor);
    const WString label = GetLocalizedString(WString(u"LABEL"));
    if (!label.IsEmpty()) {
        ChangeText(kept, true);
        SetHintText(label);
    }
    return result;
}

QLRESULT LTextBox::Initialize()
{
    const QLRESULT result = LScrollView::Initialize();
    // Negative results are failures; the caret and looks are set up only once the base class has
    // succeeded.
    if (result >= 0) {
        SetLabelScrolls(true);
        SetCursor(WString(u"UI_CURSOR_IBEAM"));
        UpdateCaretRect();
        UpdateLooks();
    }
    return result;
}

QLRESULT LTextBox::ProcessRootWindowAquired()
{
    const QLRESULT result = LScrollView::ProcessRootWindowAquired();
    static const struct
    {
        const char16_t* key;
        const char16_t* command;
        const char16_t* english;
    } kItems[] = {{u"EDIT_CUT", NID_EDIT_CUT_REQ, u"Cut"},
                  {u"EDIT_COPY", NID_EDIT_COPY_REQ, u"Copy"},
                  {u"EDIT_PASTE", NID_EDIT_PASTE_REQ, u"Paste"},
                  {u"EDIT_DELETE", NID_EDIT_DELETE_REQ, u"Delete"}};
    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::Create();
    bool fromTable = false;
    for (const auto& item : kItems) {
        WString label;
        // One text found in the table is enough for the menu to be set; items that are missing
        // there then show their English label.
        if (GetApplicationServices().GetFrameworkString(WString(item.key), label))
            fromTable = true;
        else
            label = WString(item.english);
        menu->InsertItem(menu->GetItemCount(), label, WString(item.command), true, false);
    }
    // Without the framework's texts the application has no edit menu.
    if (fromTable)
        SetContextMenu(menu);
    return result;
}

} // namespace QL
