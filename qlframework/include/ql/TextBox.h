#pragma once
// The skinned single-line text field: it edits the control's label text in
// place with a caret, a selection, keyboard editing with word-wise moves,
// mouse selection, cut, copy, paste and delete through the application's
// clipboard and a context menu, a character filter, a hint text shown while
// the field is empty and unfocused, and a validation step in which listeners
// may correct or refuse the text.
//
// Positions are indexes of UTF-16 units into the text; the caret never stops
// inside a surrogate pair, and typed characters outside the basic plane
// (two character events) go in as one character.
#include <ql/ScrollView.h>
#include <ql/TextValidationParams.h>

#include <cstdint>

namespace QL {

class LTextBox : public LScrollView
{
public:
    // Look indexes.
    enum : int32_t {
        kLookNormal = 0, kLookHot = 1, kLookHintBackground = 2, kLookFocused = 3, kLookFocusedHot = 4,
        kLookDisabled = 6, kLookHint = 9, kLookSelection = 10, kLookSelectionHot = 11
    };
    // Caret blinking, seconds shown and hidden.
    static constexpr double kCaretShown = 0.5;
    static constexpr double kCaretHidden = 0.3;

    static constexpr char16_t kClassName[] = u"Framework.TextBox";

    LTextBox(const RCPtr<LControl>& parent, const WString& name) : LScrollView(parent, name) {}

    // 0 when the text changed, 1 when it was equal (nothing else happens).
    virtual QLRESULT SetText(const WString& text, bool resetCaret);
    QLRESULT SetText(const WString& text) override { return SetText(text, true); }

    // E_INVALIDARG outside 0 .. length; 1 when the index was the caret's, else 0.
    QLRESULT MoveCaret(int32_t index, bool force);
    void SelectRange(int32_t first, int32_t last);
    void SetSelection(int32_t start, int32_t length, int32_t anchor);
    void SelectTo(int32_t index);
    void ClearSelection();
    RCPtr<LTextValidationParams> Validate();

    int32_t GetCaret() const noexcept { return m_caret; }
    int32_t GetSelectionStart() const noexcept { return m_selStart; }
    int32_t GetSelectionLength() const noexcept { return m_selLength; }
    int32_t GetAnchor() const noexcept { return m_anchor; }
    bool IsCaretShown() const noexcept { return m_caretShown; }
    const RectF& GetCaretRect() const noexcept { return m_caretRect; }
    WString GetSelectedText() const;

    // Characters a typed character is compared with (empty: all printable
    // characters pass); `allows`: the filter lists the allowed ones, else the
    // refused ones.
    void SetFilter(const WString& filter, bool allows)
    {
        m_filter = filter;
        m_filterAllows = allows;
    }
    const WString& GetHintText() const noexcept { return m_hint; }
    void SetHintText(const WString& hint);

    // The text area: look 0's text box, in own coordinates.
    RectD GetTextArea() const;
    // The rectangle of character i (client coordinates before scrolling).
    RectF GetCharacterRect(int32_t index) const;
    // The caret index nearest the point (own coordinates).
    int32_t IndexFromPoint(const PointD& point) const;
    // The character under the point (the length past the end).
    int32_t CharacterFromPoint(const PointD& point) const;
    int32_t NextWordStart(int32_t index) const;
    int32_t PreviousWordStart(int32_t index) const;
    // Locale-free character classes (the "C.UTF-8" classification).
    static bool IsSpaceCharacter(uint32_t c);
    static bool IsPrintableCharacter(uint32_t c);

    // Editing
    bool IsEditable() const override { return true; }
    bool CanPerformEdit(int32_t command) const override;
    QLRESULT PerformEdit(int32_t command) override;
    QLRESULT UpdateMenuItem(const RCPtr<LRefCountedObject>& menu, int32_t row, const char16_t* command,
                            const RCPtr<LRefCountedObject>& itemState) override;

    // Control base
    QLRESULT Initialize() override;
    QLRESULT ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor) override;
    QLRESULT ProcessRootWindowAquired() override;
    const PointD& SetScrollOffset(const PointD& offset) override;
    QLRESULT SetFocus(bool first) override;
    bool CanReleaseFocus() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    QLRESULT PreProcessKey(const RCPtr<LKeyParam>& key) override;
    void OnIdle() override;
    WString GetToolTipText() const override;
    QLRESULT SetEnabled(bool enabled) override;

    // The looks for the state now (text, selection, focus, hover, enabled).
    void UpdateLooks();

protected:
    ~LTextBox() override = default;

    void OnLeftButtonDown(const RCPtr<LMouseButtonParam>& param) override;
    void OnPointerMove(const RCPtr<LPointWithModifiersParam>& param) override;
    void PreLeftClick(const RCPtr<LMouseButtonParam>& param) override;
    QLRESULT DrawContent(const RCPtr<LRenderer>& renderer) override;

private:
    double Now() const;
    float TextWidth(int32_t count) const;
    PointF TextOrigin() const;
    void UpdateCaretRect();
    void DeleteRange(int32_t start, int32_t count);
    // Deletes the selection; false when there was none.
    bool DeleteSelection();
    QLRESULT InsertText(const WString& text);
    bool KeyDown(uint32_t code);
    QLRESULT TypeCharacter(uint32_t unit);
    // The point's x in text coordinates: clamped into the text area, scrolled.
    double TextX(const PointD& point) const;
    int32_t StepBack(int32_t index) const;
    int32_t StepForward(int32_t index) const;
    void FocusArrived();
    void FocusLeft();

    WString m_filter;
    bool m_filterAllows = true;
    WString m_hint;
    int32_t m_caret = 0;
    int32_t m_selStart = 0;
    int32_t m_selLength = 0;
    int32_t m_anchor = 0;
    RectF m_caretRect;
    bool m_settingOffset = false;
    bool m_caretShown = true;
    double m_nextBlink = 0;
    bool m_idleHeld = false;
    char16_t m_pendingHigh = 0;  // the first half of a character typed in two events
};

} // namespace QL
