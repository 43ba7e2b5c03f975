// The numeric up-down: the value shown in its text box, stepped by its
// arrow buttons and the Up and Down keys, and typed text corrected into a
// number of the range while the text box validates.
#include <ql/NumericUpDown.h>

#include <ql/Button.h>
#include <ql/NotificationIds.h>
#include <ql/OwnHandler.h>
#include <ql/TextBox.h>
#include <ql/TextValidationParams.h>
#include <ql/ValueText.h>
#include <ql/WideCRT.h>

#include <algorithm>
#include <cmath>

namespace QL {

namespace {

// The text read as _wtof does (leading number, 0 for none); false for a
// number that is not finite.
bool ReadNumber(const WString& text, double& value)
{
    value = StrToDouble(text.c_str());
    return std::isfinite(value);
}

template <class T>
RCPtr<T> ChildAs(const LControl& parent, const char16_t* name)
{
    // Null when there is no child of that name or it is of another type. The reference FindChild
    // returns lives to the end of the statement, so the new one is taken while the child is still
    // held.
    return RCPtr<T>(dynamic_cast<T*>(parent.FindChild(WString(name)).Get()));
}

} // namespace

LNumericUpDown::LNumericUpDown(const RCPtr<LControl>& parent, const WString& name) : LPanel(parent, name) {}

LNumericUpDown::~LNumericUpDown() = default;

// --- Set-up ----------------------------------------------------------------------------------

QLRESULT LNumericUpDown::Initialize()
{
    const QLRESULT result = LPanel::Initialize();
    const RCPtr<LControl> self(this);
    // Any of the three may stay null, so each later use tests for it. They are looked up before
    // the filter and the handlers, which need them.
    m_textBox = ChildAs<LTextBox>(*this, u"textBox");
    m_buttonUp = ChildAs<LButton>(*this, u"buttonUp");
    m_buttonDown = ChildAs<LButton>(*this, u"buttonDown");
    for (const RCPtr<LButton>& button : {m_buttonUp, m_buttonDown})
        if (button)
            button->SetAutoRepeat(true);
    UpdateCharacterFilter();
    if (!m_handler)
        m_handler = LNotificationHandler<LNumericUpDown>::Create(this);
    if (m_textBox) {
        const RCPtr<LNotificationDistributor> source(m_textBox);
        m_handler->AddHandler(&LNumericUpDown::OnTextBoxValidating, source, NID_TEXTBOX_VALIDATING);
        m_handler->AddHandler(&LNumericUpDown::OnTextBoxValidated, source, NID_TEXTBOX_VALIDATED);
    }
    for (const RCPtr<LButton>& button : {m_buttonUp, m_buttonDown})
        if (button)
            m_handler->AddHandler(&LNumericUpDown::OnButtonAutoRepeat, RCPtr<LNotificationDistributor>(button),
                                  NID_BUTTON_AUTOREPEAT);
    return result;
}

QLRESULT LNumericUpDown::OnDescriptorApplied()
{
    LPanel::OnDescriptorApplied();
    // The control itself can take the focus but its arrows cannot.
    SetNotFocusable(false);
    for (const RCPtr<LButton>& button : {m_buttonUp, m_buttonDown})
        if (button)
            button->SetNotFocusable(true);
    return S_OK;
}

void LNumericUpDown::UpdateCharacterFilter()
{
    if (!m_textBox)
        return;
    WString filter(u"0123456789");
    // The minus sign is accepted only when the range goes below zero: with 0 to 100 it is left
    // out, with -5 to 5 it is added. The filter therefore has to be built again whenever the range
    // changes.
    if (GetMinimum() < 0)
        filter += WString(u"-");
    m_textBox->SetFilter(filter, true);
}

// --- Value and text ----------------------------------------------------------------------------

WString LNumericUpDown::FormatValue() const
{
    return WholeNumberText(NormalizedToValue(GetValue()));
}

QLRESULT LNumericUpDown::SetText(const WString& text)
{
    // Text without a leading number counts as 0, while a number that is not finite leaves the
    // value alone. The result is S_OK either way.
    double number = 0;
    if (ReadNumber(text, number))
        SetValue(ValueToNormalized(number));
    return S_OK;
}

void LNumericUpDown::OnValueChanged()
{
    LPanel::OnValueChanged();
    // The local reference keeps the text box alive through both calls, even if a listener makes
    // this control drop its own.
    const RCPtr<LTextBox> textBox = m_textBox;
    if (!textBox)
        return;
    const RCPtr<LControl> self(this);
    textBox->SetText(FormatValue());
    // Skipped while CorrectText sets the value, because the text box is already in the middle of
    // validating then.
    if (!m_validating)
        textBox->CanReleaseFocus();
}

QLRESULT LNumericUpDown::SetValueRange(double minimum, double maximum, int32_t mapping)
{
    if (Failed(LPanel::SetValueRange(minimum, maximum, mapping)))
        return E_INVALIDARG;
    UpdateCharacterFilter();
    // The same normalized value can stand for another number in the new range: with a linear
    // mapping 0.5 is 50 in 0 to 100 but 100 in 0 to 200.
    if (m_textBox)
        m_textBox->SetText(FormatValue());
    return S_OK;
}

// --- Buttons and keys ------------------------------------------------------------------------------

int32_t LNumericUpDown::OnButtonAutoRepeat(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>&)
{
    const LNotificationDistributor* source = sender.Get();
    // Both sides are compared as distributor pointers, since a base class part may have another
    // address than the whole object. The null test keeps a missing button from matching a null
    // sender.
    const bool up = m_buttonUp && source == static_cast<const LNotificationDistributor*>(m_buttonUp.Get());
    const bool down = m_buttonDown && source == static_cast<const LNotificationDistributor*>(m_buttonDown.Get());
    if (up || down) {
        const RCPtr<LControl> self(this);
        // The step is added in units of the range and the sum turned back into a normalized value:
        // 7 with a step of 1 becomes 8.
        SetValue(ValueToNormalized(NormalizedToValue(GetValue()) + (up ? m_step : -m_step)));
    }
    return 1;
}

QLRESULT LNumericUpDown::ProcessKey(const RCPtr<LKeyParam>& key)
{
    if (key && (key->Code == kUpKey || key->Code == kDownKey)) {
        const RCPtr<LButton> button = key->Code == kUpKey ? m_buttonUp : m_buttonDown;
        // The key reaches the button as a simulated click instead of changing the value here.
        // Without a button the key still counts as handled and does not travel on to the parent.
        if (button)
            LControl::SendNotification(RCPtr<LNotificationReceiver>(button), NID_SIMULATE_CLICK, RCPtr<LRefCountedObject>());
        return S_OK;
    }
    return LPanel::ProcessKey(key);
}

// --- Validation ---------------------------------------------------------------------------------------

void LNumericUpDown::CorrectText(LTextValidationParams& p)
{
    const WString t = p.Text;
    const double current = NormalizedToValue(GetValue());
    const std::u16string_view view = t.View();
    // The last minus sign is enough to test: in "-5" it stands at 0 and passes, in "5-" and "--5"
    // it stands at 1 and the text is refused.
    const size_t lastMinus = view.rfind(u'-');
    const size_t points = static_cast<size_t>(std::count(view.begin(), view.end(), u'.'));
    double parsed = 0;
    const bool finite = ReadNumber(t, parsed);
    double n = parsed;
    if ((lastMinus != std::u16string_view::npos && lastMinus > 0) || view == u"-" || points > 1 || view == u"." ||
        view.empty() || !finite) {
        // Unreadable text such as "1.2.3" gives way to the current value, and n takes that value
        // too so that the steps below do not use the parsed number.
        p.Text = FormatValue();
        p.Valid = 1;
        n = current;
    }
    if (n < GetMinimum())
        n = GetMinimum();
    else if (n > GetMaximum())
        n = GetMaximum();
    // The number has been brought into the range by now: with 0 to 100, a typed "250" arrives here
    // as 100.
    if (n != current) {
        SetValue(ValueToNormalized(n));
        p.Text = FormatValue();
        p.Valid = 1;
    } else if (current == GetMinimum() || current == GetMaximum() || n == 0) {
        // The value stays the same but the text may not match it: at 100, a typed "250" is limited
        // to 100 and would otherwise remain in the box. Likewise letters read as 0 while the value
        // is 0. Elsewhere in the range, "007" for 7 is left as typed.
        p.Text = FormatValue();
        p.Valid = 1;
    }
}

int32_t LNumericUpDown::OnTextBoxValidating(const RCPtr<LNotificationDistributor>&,
                                            const RCPtr<LNotification>& notification)
{
    const RCPtr<LRefCountedObject> data = notification->GetData();
    auto* params = dynamic_cast<LTextValidationParams*>(data.Get());
    if (!params)
        return 1;
    const RCPtr<LControl> self(this);
    // This control's own listeners get the same parameter object first. If they clear Valid, the
    // text is left uncorrected.
    SendNotification(NID_TEXTBOX_VALIDATING, data);
    if (!params->Valid)
        return 1;
    // Only the outermost call clears the flag, so a nested validation cannot clear it while the
    // outer one is still correcting.
    const bool outer = !m_validating;
    m_validating = true;
    CorrectText(*params);
    if (outer)
        m_validating = false;
    return 1;
}

int32_t LNumericUpDown::OnTextBoxValidated(const RCPtr<LNotificationDistributor>&,
                                           const RCPtr<LNotification>& notification)
{
    const RCPtr<LControl> self(this);
    // Sent again from this control, so listeners need not know the text box inside it.
    SendNotification(NID_TEXTBOX_VALIDATED, notification->GetData());
    return 1;
}

// --- Notifications ---------------------------------------------------------------------------------------

void LNumericUpDown::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    if (!OfferToOwnHandler(m_handler, *this, sender, notification))
        LPanel::Receive(sender, notification);
}

QLRESULT LNumericUpDown::UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                                   const char16_t* idText)
{
    ForgetOwnHandler(m_handler, distributor, idText);
    return LPanel::UnregisterForNotification(distributor, idText);
}

} // namespace QL
