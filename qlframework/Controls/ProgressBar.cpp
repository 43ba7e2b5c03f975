// The progress bar: fill width, percentage text and the time remaining.
#include <ql/ProgressBar.h>

#include <ql/ApplicationServices.h>
#include <ql/ControlFactory.h>

#include <cmath>

namespace QL {

namespace {

double Now()
{
    return GetApplicationServices().GetElapsedSeconds();
}

WString Number(int32_t n)
{
    return WString::FromFixedPoint(n, 0);
}

} // namespace

// Each child may be missing from the template, so the methods that use one test it for null. The
// children are looked up before the first SetValue, so that an update it sets off finds them.
QLRESULT LProgressBar::Initialize()
{
    const QLRESULT result = LControl::Initialize();
    m_activeOverlay = FindChild(WString(u"activeOverlay"));
    m_timeRemainingLabel = FindChild(WString(u"timeRemainingLabel"));
    m_percentCompleteLabel = FindChild(WString(u"percentCompleteLabel"));
    if (m_timeRemainingLabel)
        m_timeRemainingLabel->SetVisible(false);
    const RCPtr<LControlFactory> factory = GetApplicationServices().GetControlFactory();
    const ConstRCPtr<LStringTable> table = factory ? factory->GetFrameworkStringTable() : ConstRCPtr<LStringTable>();
    const struct
    {
        const char16_t* key;
        WString* word;
    } words[] = {
        {u"HOURS_SINGULAR", &m_words.hourSingular},     {u"HOURS_PLURAL", &m_words.hourPlural},
        {u"MINUTES_SINGULAR", &m_words.minuteSingular}, {u"MINUTES_PLURAL", &m_words.minutePlural},
        {u"SECONDS_SINGULAR", &m_words.secondSingular}, {u"SECONDS_PLURAL", &m_words.secondPlural},
        {u"REMAINING", &m_words.remaining},
    };
    // A missing table or a missing string leaves the word empty; the time text is then built
    // without it.
    for (const auto& w : words)
        if (!table || !table->GetString(WString(w.key), *w.word))
            w.word->Clear();
    SetValue(0);
    SetValueRange(0, 100, kMappingLinear);
    return result;
}

QLRESULT LProgressBar::OnDescriptorApplied()
{
    SetNotFocusable(true);
    OnValueChanged();
    return S_OK;
}

// The value is a fraction of the whole: 0.25 shows as 25 percent. The estimate runs last and only
// while it is switched on.
void LProgressBar::OnValueChanged()
{
    const RCPtr<LControl> self(this);
    const double value = GetValue();
    const double percent = value * 100.0;
    UpdateFill(percent);
    // The framework's formatting: halves go to the even neighbour.
    if (m_percentCompleteLabel)
        m_percentCompleteLabel->SetText(WString::FromDouble(percent, 0));
    if (m_estimating)
        UpdateEstimate(value);
}

void LProgressBar::UpdateFill(double percent)
{
    if (!m_activeOverlay)
        return;
    const double fill = Geometry::RoundHalfAwayFromZero(GetRect().width * percent / 100.0);
    // Written as a negated test so that NaN also hides the overlay. A width of 200 at 0.2 percent
    // rounds 0.4 down to 0 and shows no fill, while 33.3 percent rounds 66.6 up to 67.
    if (!(fill > 0)) {
        m_activeOverlay->SetVisible(false);
        return;
    }
    m_activeOverlay->SetVisible(true);
    LPositionRules position;
    LSizeRules size;
    // The present position rules are read so that they can be handed back unchanged; only the size
    // on the horizontal axis is replaced.
    if (m_activeOverlay->GetLayout())
        m_activeOverlay->GetLayout()->GetAxisPlacement(0, position, size);
    m_activeOverlay->SetAxisPlacement(0, position, LSizeRules{RefSelf, WString(), 0, fill});
}

// The rate is the average since the estimate began, not since the last sample. A start at 0.2 and
// 10 s, with 0.4 reached at 20 s, gives 0.02 per second and (1 - 0.4) / 0.02 = 30 seconds left.
void LProgressBar::UpdateEstimate(double value)
{
    const double now = Now();
    // Both differences must be positive. As the sample never lies before the start, this also
    // keeps the rate above zero and the divisions valid.
    if (value - m_sampleValue > 0 && now - m_sampleTime > 0) {
        const double rate = (value - m_startValue) / (now - m_startTime);
        // The sample moves on only after the interval, but the text is refreshed on each call that
        // passes the test above.
        if (now - m_sampleTime > kSampleInterval) {
            m_sampleValue = value;
            m_sampleTime = now;
        }
        // After a long stall the rate is tiny: the seconds saturate instead
        // of overflowing.
        SetTimeRemaining(Geometry::DoubleToInt((1.0 - value) / rate));
    }
    if (value >= 1.0)
        m_estimating = false;
}

// Switching on takes the present time and value as the start of the average. A repeated call with
// the same state returns early, so it does not restart a running estimate.
void LProgressBar::SetEstimateTimeRemaining(bool on)
{
    if (on == m_estimating)
        return;
    m_estimating = on;
    if (on) {
        m_startTime = m_sampleTime = Now();
        m_startValue = m_sampleValue = GetValue();
    }
}

void LProgressBar::SetTimeRemaining(int32_t seconds)
{
    if (!m_timeRemainingLabel)
        return;
    const RCPtr<LControl> self(this);
    m_timeRemainingLabel->SetVisible(true);
    m_timeRemainingLabel->SetText(TimeRemainingText(seconds, m_words));
}

// Splits the seconds into parts: 3725 gives 1 hour, 2 minutes and 5 seconds. A negative number
// leaves each part at 0 and reads the same as zero.
WString LProgressBar::TimeRemainingText(int32_t seconds, const Words& words)
{
    const WString sp(u" ");
    if (seconds == 0)
        return Number(0) + sp + words.secondPlural + sp + words.remaining;
    const int32_t h = seconds >= 3600 ? seconds / 3600 : 0;
    const int32_t m = seconds >= 60 ? (seconds % 3600) / 60 : 0;
    const int32_t s = seconds >= 1 ? (seconds % 3600) % 60 : 0;
    WString text;
    if (h > 0)
        text += Number(h) + sp + (h == 1 ? words.hourSingular : words.hourPlural) + sp;
    // An hour always shows its minutes, also when there are none.
    if (h > 0 || m > 0)
        text += Number(m) + sp + (m == 1 ? words.minuteSingular : words.minutePlural) + sp;
    text += Number(s) + sp + (s == 1 ? words.secondSingular : words.secondPlural) + sp + words.remaining;
    return text;
}

} // namespace QL
