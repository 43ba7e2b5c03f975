/*
 * Keeps a caret, a selection and its anchor as UTF-16 indices into a text measured as one line,
 * and turns pointer positions and edit commands into changes of them. Edits build a whole new
 * string and pass it to SetText, which clears the selection, keeps the caret within the text and
 * notifies. InsertText and DeleteRange place the caret only after that, and only when SetText
 * returned S_OK. Positions on screen come from measured widths of the text before an index, so the
 * caret, hit testing and character rectangles agree.
 */
#include <ql/TextBox.h>

#include <ql/ApplicationServices.h>
#include <ql/Clipboard.h>
#include <ql/FontText.h>
#include <ql/Holder.h>
#include <ql/MeasurementRenderer.h>
#include <ql/MenuDescriptor.h>
#include <ql/NotificationIds.h>
#include <ql/Renderer.h>
#include <ql/RootWindow.h>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <locale.h>

namespace QL {

namespace {

// The first half of a surrogate pair; IsLow tests for the second. Together they keep caret steps
// from splitting a character.
bool IsHigh(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The character classes come from one fixed locale, never from whatever the
// process's global locale happens to be.
locale_t ClassLocale()
{
    // Created once, on first use. It is null if the system lacks the locale, and the callers then
    // fall back on fixed ranges.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

WString Slice(const WString& text, int32_t start, int32_t count)
{
    // A count past the end is cut short, but a start past the end makes substr throw, so callers
    // pass a start within the text.
    const std::u16string_view view = text.View().substr(static_cast<size_t>(start), static_cast<size_t>(count));
    return WString(std::u16string(view).c_str(), static_cast<int32_t>(view.size()));
}

// A count of 0 inserts and an empty insert deletes: "abcd" with start 1, count 2 and "X" gives
// "aXd". The start must not lie past the end.
WString Splice(const WString& text, int32_t start, int32_t count, const WString& insert)
{
    std::u16string units(text.View());
    units.replace(static_cast<size_t>(start), static_cast<size_t>(count), insert.View());
    return WString(units.c_str(), static_cast<int32_t>(units.size()));
}

} // namespace

bool LTextBox::IsSpaceCharacter(uint32_t c)
{
    if (const locale_t locale = ClassLocale())
        return iswspace_l(static_cast<wint_t>(c), locale) != 0;
    return c == u' ' || (c >= 0x09 && c <= 0x0D);
}

bool LTextBox::IsPrintableCharacter(uint32_t c)
{
    // Half of a surrogate pair is no character by itself.
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    if (const locale_t locale = ClassLocale())
        return iswprint_l(static_cast<wint_t>(c), locale) != 0;
    // Without the locale, the control characters below 0x20, 0x7F and 0x80 to 0x9F are left out.
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0);
}

double LTextBox::Now() const
{
    return GetApplicationServices().GetElapsedSeconds();
}

// --- Text and caret -------------------------------------------------------------------

QLRESULT LTextBox::SetText(const WString& text, bool resetCaret)
{
    // An equal text changes nothing, not even the selection, and sends no notification. The
    // editing methods read S_FALSE as "no change".
    if (text == GetText())
        return S_FALSE;
    const RCPtr<LControl> self(this);
    ChangeText(text, true);
    int32_t width = 0, height = 0;
    if (const RCPtr<LLook> look = GetLook(0); look && look->GetFontText())
        look->GetFontText()->GetTextExtent(width, height);
    SetClientExtent(PointD{static_cast<double>(width), static_cast<double>(height)});
    // Cleared before the caret moves, because MoveCaret draws the anchor along only when nothing
    // is selected.
    m_selStart = m_selLength = 0;
    m_anchor = std::min(m_anchor, GetText().GetLength());
    if (resetCaret)
        MoveCaret(0, true);
    else if (m_caret > GetText().GetLength())
        MoveCaret(GetText().GetLength(), true);
    SetHintText(m_hint);
    UpdateLooks();
    SendNotification(NID_TEXTBOX_TEXT_CHANGE);
    return S_OK;
}

void LTextBox::SetHintText(const WString& hint)
{
    m_hint = hint;
    // The hint has a look of its own, and a skin may have fewer looks than that.
    if (!m_hint.IsEmpty() && GetLookCount() > static_cast<uint32_t>(kLookHint))
        if (const RCPtr<LLook> look = GetLook(kLookHint)) {
            look->SetText(m_hint);
            UpdateLooks();
        }
}

// The index may equal the length, which is the place behind the last character. With force the
// rectangle and the blinking are renewed even for the same index, as needed once the text before
// the caret has changed; the result is still S_FALSE then.
QLRESULT LTextBox::MoveCaret(int32_t index, bool force)
{
    if (index < 0 || index > GetText().GetLength())
        return E_INVALIDARG;
    if (index == m_caret && !force) {
        // Even without a move, the anchor returns to the caret when nothing is selected, so the
        // next SelectTo starts from there.
        if (m_selLength == 0)
            m_anchor = m_caret;
        return S_FALSE;
    }
    const bool same = index == m_caret;
    m_caret = index;
    if (m_selLength == 0)
        m_anchor = m_caret;
    UpdateCaretRect();
    // Each move restarts the blinking with the caret shown, so it stays visible while it travels.
    m_caretShown = true;
    m_nextBlink = Now() + kCaretShown;
    InvalidateWhole();
    return same ? S_FALSE : S_OK;
}

// Both ends are inclusive and may come in either order: 4 and 2 select from 2 with length 3. The
// pair 0 and -1 selects all and is tested first, as the range check would refuse it; a first of -1
// selects nothing. Other values outside the text leave the selection alone.
void LTextBox::SelectRange(int32_t first, int32_t last)
{
    const int32_t length = GetText().GetLength();
    const int32_t oldStart = m_selStart, oldLength = m_selLength;
    if (first == 0 && last == -1) {
        m_selStart = 0;
        m_selLength = length;
        m_anchor = 0;
    } else if (first == -1) {
        m_selStart = m_selLength = 0;
    } else {
        if (first < 0 || first >= length || last < 0 || last >= length)
            return;
        m_selStart = std::min(first, last);
        m_selLength = std::max(first, last) - m_selStart + 1;
        m_anchor = m_selStart;
    }
    if (oldStart != m_selStart || oldLength != m_selLength)
        UpdateLooks();
}

void LTextBox::SetSelection(int32_t start, int32_t length, int32_t anchor)
{
    if (length > 0) {
        // Turns a length into an inclusive end: start 2 and length 3 give 2 to 4.
        SelectRange(start, start + length - 1);
    } else {
        const bool had = m_selLength > 0;
        m_selStart = start;
        m_selLength = 0;
        if (had)
            UpdateLooks();
    }
    // Set last, since SelectRange moves the anchor to the start of the selection.
    m_anchor = anchor;
}

// Extends the selection between the fixed anchor and the index: from anchor 5 to index 2 it starts
// at 2 with length 3, the anchor stays at 5 and the caret goes to 2. The selection is set before
// the caret moves; otherwise MoveCaret could find none and take the anchor along.
void LTextBox::SelectTo(int32_t index)
{
    const int32_t anchor = m_anchor;
    if (index == anchor)
        SetSelection(anchor, 0, anchor);
    else
        SetSelection(std::min(anchor, index), std::abs(index - anchor), anchor);
    MoveCaret(index, false);
}

void LTextBox::ClearSelection()
{
    const bool had = m_selLength > 0;
    m_selStart = m_selLength = m_anchor = 0;
    if (had)
        UpdateLooks();
}

WString LTextBox::GetSelectedText() const
{
    return m_selLength > 0 ? Slice(GetText(), m_selStart, m_selLength) : WString();
}

RCPtr<LTextValidationParams> LTextBox::Validate()
{
    const RCPtr<LControl> self(this);
    const RCPtr<LTextValidationParams> params(new LTextValidationParams(GetText()));
    SendNotification(NID_TEXTBOX_VALIDATING, RCPtr<LRefCountedObject>(params));
    // Read after the notification returns: receivers may have refused the text or put another in
    // its place. A replacement is taken over with the caret kept, and only a valid text is
    // reported as validated.
    if (params->Valid && params->Text != GetText())
        SetText(params->Text, false);
    if (params->Valid)
        SendNotification(NID_TEXTBOX_VALIDATED, RCPtr<LRefCountedObject>(params));
    return params;
}

// --- Geometry ------------------------------------------------------------------------------

RectD LTextBox::GetTextArea() const
{
    const RCPtr<LLook> look = GetLook(0);
    if (!look || !look->GetFontText())
        return RectD{};
    const RectL r = look->GetTextRect();
    return RectD{static_cast<double>(r.x), static_cast<double>(r.y), static_cast<double>(r.width),
                 static_cast<double>(r.height)};
}

// The width of the first count units, cut to the text's length; 0 without a renderer.
float LTextBox::TextWidth(int32_t count) const
{
    const ConstRCPtr<LMeasurementRenderer> measure = GetMeasurementRenderer();
    if (!measure || count <= 0)
        return 0.0f;
    return measure->MeasureText(Slice(GetText(), 0, std::min(count, GetText().GetLength())), GetFont()).width;
}

PointF LTextBox::TextOrigin() const
{
    const RectD area = GetTextArea();
    PointF origin{static_cast<float>(area.x), static_cast<float>(area.y)};
    const RCPtr<LLook> look = GetLook(0);
    // Adds the place of the first line within the text area, which differs from 0 when the text is
    // not set at its top left.
    if (look && look->GetFontText() && look->GetFontText()->GetLineCount() > 0) {
        const RectF line = look->GetFontText()->GetLineRect(0);
        origin.x += line.x;
        origin.y += line.y;
    }
    return origin;
}

RectF LTextBox::GetCharacterRect(int32_t index) const
{
    const PointF origin = TextOrigin();
    // The difference of two prefix widths places the character as it stands in the running text.
    // At the end of the text both are equal and the width is 0.
    const float before = TextWidth(index);
    const float after = TextWidth(index + 1);
    int32_t height = 0;
    if (const ConstRCPtr<LMeasurementRenderer> measure = GetMeasurementRenderer())
        measure->GetFontMetrics(GetFont(), &height, nullptr, nullptr);
    return RectF{origin.x + before, origin.y, after - before, static_cast<float>(height)};
}

void LTextBox::UpdateCaretRect()
{
    const PointF origin = TextOrigin();
    int32_t height = 0;
    if (const ConstRCPtr<LMeasurementRenderer> measure = GetMeasurementRenderer())
        measure->GetFontMetrics(GetFont(), &height, nullptr, nullptr);
    // One unit wide and one to the left of the next character: an origin of 4 and 30 of text
    // before the caret give x = 33.
    m_caretRect = RectF{origin.x + TextWidth(m_caret) - 1.0f, origin.y, 1.0f, static_cast<float>(height)};
}

double LTextBox::TextX(const PointD& point) const
{
    const RectD area = GetTextArea();
    // Clamped to the visible area before the scroll offset is added, so a point outside counts as
    // its nearest edge. The max keeps the upper bound from falling below the lower one, which
    // clamp requires.
    return std::clamp(point.x, area.x, area.x + std::max(0.0, area.width)) + GetScrollOffset().x;
}

int32_t LTextBox::CharacterFromPoint(const PointD& point) const
{
    const double x = TextX(point);
    // The first character whose right edge lies beyond x.
    int32_t low = 0, high = GetText().GetLength();
    // Halves the range each time, which relies on right edges not decreasing with the index. With
    // four characters 10 wide from 0, x = 25 tries 2, then 1, and ends at 2. Beyond the last edge
    // the result is the length.
    while (low < high) {
        const int32_t middle = (low + high) / 2;
        const RectF r = GetCharacterRect(middle);
        if (x >= r.x + r.width)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

int32_t LTextBox::IndexFromPoint(const PointD& point) const
{
    const int32_t length = GetText().GetLength();
    const int32_t low = CharacterFromPoint(point);
    if (low >= length)
        return length;
    const RectF r = GetCharacterRect(low);
    // The right half of a character puts the index behind it: for one from 20 to 30, x = 24 stays
    // in front and 25 goes behind.
    int32_t index = TextX(point) >= r.x + r.width / 2.0f ? low + 1 : low;
    // Never inside a surrogate pair.
    if (index > 0 && index < length && IsLow(GetText().GetAt(index)) && IsHigh(GetText().GetAt(index - 1)))
        ++index;
    return index;
}

int32_t LTextBox::StepBack(int32_t index) const
{
    if (index <= 0)
        return 0;
    const WString& text = GetText();
    // A surrogate pair is stepped over as one; a lone half counts as a single unit.
    if (index >= 2 && IsLow(text.GetAt(index - 1)) && IsHigh(text.GetAt(index - 2)))
        return index - 2;
    return index - 1;
}

int32_t LTextBox::StepForward(int32_t index) const
{
    const WString& text = GetText();
    const int32_t length = text.GetLength();
    if (index >= length)
        return length;
    // Mirrors StepBack: both halves must be there for a step of two.
    if (index + 1 < length && IsHigh(text.GetAt(index)) && IsLow(text.GetAt(index + 1)))
        return index + 2;
    return index + 1;
}

int32_t LTextBox::NextWordStart(int32_t index) const
{
    const WString& text = GetText();
    const int32_t length = text.GetLength();
    int32_t i = std::clamp(index, 0, length);
    // Leading spaces, then a word, then the spaces behind it. In "ab cd ef" index 0 leads to 3,
    // while index 2, on a space, passes "cd" as well and leads to 6.
    while (i < length && IsSpaceCharacter(text.GetAt(i)))
        ++i;
    while (i < length && !IsSpaceCharacter(text.GetAt(i)))
        ++i;
    while (i < length && IsSpaceCharacter(text.GetAt(i)))
        ++i;
    return i;
}

int32_t LTextBox::PreviousWordStart(int32_t index) const
{
    const WString& text = GetText();
    int32_t i = std::clamp(index, 0, text.GetLength());
    // Spaces before the index are passed first, then the word: in "ab cd " the end, 6, leads to 3.
    while (i > 0 && IsSpaceCharacter(text.GetAt(i - 1)))
        --i;
    while (i > 0 && !IsSpaceCharacter(text.GetAt(i - 1)))
        --i;
    return i;
}

// --- Editing ---------------------------------------------------------------------------

void LTextBox::DeleteRange(int32_t start, int32_t count)
{
    if (count <= 0)
        return;
    // The caret goes to the start of the gap, wherever it was before.
    if (SetText(Splice(GetText(), start, count, WString()), false) == S_OK)
        MoveCaret(start, true);
}

bool LTextBox::DeleteSelection()
{
    if (m_selLength <= 0)
        return false;
    DeleteRange(m_selStart, m_selLength);
    return true;
}

QLRESULT LTextBox::InsertText(const WString& text)
{
    // Taken before SetText, which clears the selection. In "abcd" with "bc" selected, inserting
    // "X" gives "aXd" and the caret at 1 + 1 = 2.
    const int32_t at = m_selLength > 0 ? m_selStart : m_caret;
    const int32_t replaced = m_selLength > 0 ? m_selLength : 0;
    const QLRESULT result = SetText(Splice(GetText(), at, replaced, text), false);
    // Still needed after SetText: a selection replaced by the same text gives S_FALSE and would
    // otherwise stay selected.
    ClearSelection();
    if (result == S_OK)
        MoveCaret(at + text.GetLength(), true);
    return result;
}

bool LTextBox::CanPerformEdit(int32_t command) const
{
    switch (command) {
    case LClipboard::kEditDelete:
    case LClipboard::kEditCut:
    case LClipboard::kEditCopy:
        return m_selLength > 0;
    // Pasting ends up here, as does any other command: it needs text on the clipboard, not a
    // selection.
    default: {
        const RCPtr<LClipboard> clipboard = LClipboard::GetApplicationClipboard();
        WString text;
        return clipboard && clipboard->GetText(text);
    }
    }
}

QLRESULT LTextBox::PerformEdit(int32_t command)
{
    const RCPtr<LControl> self(this);
    const RCPtr<LClipboard> clipboard = LClipboard::GetApplicationClipboard();
    switch (command) {
    case LClipboard::kEditCopy:
    case LClipboard::kEditCut:
        if (m_selLength <= 0)
            return E_FAIL;
        // The text is copied before a cut deletes it, as GetSelectedText reads the live selection.
        if (clipboard)
            clipboard->SetText(GetSelectedText());
        if (command == LClipboard::kEditCut)
            DeleteSelection();
        return S_OK;
    case LClipboard::kEditDelete:
        return DeleteSelection() ? S_OK : E_FAIL;
    case LClipboard::kEditPaste: {
        WString text;
        if (!clipboard || !clipboard->GetText(text))
            return E_FAIL;
        // Over a selection, pasting the same text returns S_FALSE as it is. Without one, a paste
        // that changes nothing, such as an empty text, counts as failed.
        if (m_selLength > 0)
            return InsertText(text);
        return InsertText(text) == S_OK ? S_OK : E_FAIL;
    }
    default:
        return E_FAIL;
    }
}

QLRESULT LTextBox::UpdateMenuItem(const RCPtr<LRefCountedObject>&, int32_t, const char16_t* command,
                                  const RCPtr<LRefCountedObject>& itemState)
{
    // Ties each menu command's id to the clipboard's edit command.
    static const struct
    {
        const char16_t* id;
        int32_t command;
    } kItems[] = {{NID_EDIT_COPY_REQ, LClipboard::kEditCopy},
                  {NID_EDIT_CUT_REQ, LClipboard::kEditCut},
                  {NID_EDIT_DELETE_REQ, LClipboard::kEditDelete},
                  {NID_EDIT_PASTE_REQ, LClipboard::kEditPaste}};
    if (command == nullptr)
        return S_FALSE;
    const WString id(command);
    for (const auto& item : kItems) {
        if (id != item.id)
            continue;
        const RCPtr<LClipboard> clipboard = LClipboard::GetApplicationClipboard();
        // Whether the item is enabled is asked of the application clipboard, not of this box. A
        // known command returns S_OK even if the state object has another type; an unknown one
        // returns S_FALSE.
        if (auto* state = dynamic_cast<LHolder<LMenuItemState>*>(itemState.Get()))
            state->GetValue().enabled = clipboard && clipboard->CanPerformEdit(item.command);
        return S_OK;
    }
    return S_FALSE;
}

} // namespace QL
