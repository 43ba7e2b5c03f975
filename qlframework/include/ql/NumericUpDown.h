#pragma once
// A number field: a text box "textBox" in which a number is typed and two
// arrow buttons "buttonUp" and "buttonDown" that step it, all given by the
// skin. The number is the control's value: the normalised value is stored,
// the mapped value is shown (no decimals; halves go to the even number, as
// printf's "%.0f" rounds) and stepped by the buttons, which repeat while
// held. The field's validation corrects typed or pasted text into a number
// within the range and passes the text box's validation notifications on.
// Text that is no finite number gives back the current value's text.
//
// A skin that leaves out a part loses only that part's behaviour.
#include <ql/Panel.h>

#include <cstdint>

namespace QL {

class LButton;
class LTextBox;
class LTextValidationParams;

class LNumericUpDown : public LPanel
{
public:
    static constexpr char16_t kClassName[] = u"Framework.NumericUpDown";
    // Key-down of Up and of Down with no modifier.
    static constexpr uint32_t kUpKey = 0x20260000u;
    static constexpr uint32_t kDownKey = 0x20280000u;

    LNumericUpDown(const RCPtr<LControl>& parent, const WString& name);

    // The text read as a number becomes the value; the label is unchanged.
    QLRESULT SetText(const WString& text) override;
    // The text box shows the value and validates it.
    void OnValueChanged() override;
    // The base's checks; then the filter and the text follow the new range
    // (the normalised value stays, no notification).
    QLRESULT SetValueRange(double minimum, double maximum, int32_t mapping) override;
    // Up and Down click the arrow buttons; other keys go to the panel.
    QLRESULT ProcessKey(const RCPtr<LKeyParam>& key) override;
    QLRESULT Initialize() override;
    // The up-down takes the focus, its buttons never do.
    QLRESULT OnDescriptorApplied() override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    QLRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                       const char16_t* idText) override;

    // The text of the current value.
    WString FormatValue() const;
    // Digits, and "-" when the minimum is below 0, are what may be typed.
    void UpdateCharacterFilter();

    double GetStep() const noexcept { return m_step; }
    const RCPtr<LTextBox>& GetTextBox() const noexcept { return m_textBox; }
    const RCPtr<LButton>& GetButtonUp() const noexcept { return m_buttonUp; }
    const RCPtr<LButton>& GetButtonDown() const noexcept { return m_buttonDown; }

protected:
    ~LNumericUpDown() override;

private:
    int32_t OnTextBoxValidating(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    int32_t OnTextBoxValidated(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    int32_t OnButtonAutoRepeat(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    // The correction of a validation's text into a number of the range.
    void CorrectText(LTextValidationParams& params);

    RCPtr<LNotificationHandler<LNumericUpDown>> m_handler;
    RCPtr<LTextBox> m_textBox;
    RCPtr<LButton> m_buttonUp;
    RCPtr<LButton> m_buttonDown;
    double m_step = 1.0;
    // Set while a validation runs: the value it sets shows in the text box
    // without validating again, which would round the value to its text.
    bool m_validating = false;
};

} // namespace QL
