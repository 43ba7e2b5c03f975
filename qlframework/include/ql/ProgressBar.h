#pragma once
// A fraction shown as a filled bar, as a percentage, and optionally as the
// time remaining, given by the owner or estimated from the progress so far.
// Its skin gives it the children "activeOverlay" (the filled part),
// "timeRemainingLabel" and "percentCompleteLabel"; a child the skin leaves
// out is simply not shown.
//
// The value is normalised 0 .. 1 over a range of 0 .. 100. The estimate
// uses the application's elapsed-time clock.
#include <ql/Control.h>

#include <cstdint>

namespace QL {

class LProgressBar : public LControl
{
public:
    static constexpr char16_t kClassName[] = u"Framework.ProgressBar";
    // The estimate takes a new sample at most this often (seconds).
    static constexpr double kSampleInterval = 1.0;

    // The words of the time-remaining text, from the framework string table.
    struct Words
    {
        WString hourSingular, hourPlural, minuteSingular, minutePlural, secondSingular, secondPlural, remaining;
    };

    LProgressBar(const RCPtr<LControl>& parent, const WString& name) : LControl(parent, name) {}

    // The fill, the percentage and the estimate follow the value.
    void OnValueChanged() override;
    // The base's, then the children, the words, value 0 and the range 0 .. 100.
    QLRESULT Initialize() override;
    // Never focusable; shows the current value.
    QLRESULT OnDescriptorApplied() override;

    // Shows "timeRemainingLabel" with the time in words.
    void SetTimeRemaining(int32_t seconds);
    void SetEstimateTimeRemaining(bool on);
    bool IsEstimatingTimeRemaining() const noexcept { return m_estimating; }
    const Words& GetWords() const noexcept { return m_words; }

    // "1 Hour 0 Minutes 5 Seconds Remaining" and the like; below 1 second
    // "0 Seconds Remaining".
    static WString TimeRemainingText(int32_t seconds, const Words& words);

protected:
    ~LProgressBar() override = default;

private:
    void UpdateFill(double percent);
    void UpdateEstimate(double value);

    RCPtr<LControl> m_activeOverlay;
    RCPtr<LControl> m_timeRemainingLabel;
    RCPtr<LControl> m_percentCompleteLabel;
    Words m_words;
    bool m_estimating = false;
    double m_startTime = 0;
    double m_startValue = 0;
    double m_sampleTime = 0;
    double m_sampleValue = 0;
};

} // namespace QL
