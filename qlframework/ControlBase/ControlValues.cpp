// The control's normalised value, its range and the linear and logarithmic
// mappings to the value the outside world sees.
#include <ql/Control.h>

#include <algorithm>
#include <cmath>

namespace QL {

double LControl::SetValue(double normalized)
{
    // NaN would pass the clamp and then differ from itself on every call: it
    // is no change at all. Infinities clamp like any value beyond the ends.
    if (std::isnan(normalized))
        return m_value;
    const double v = std::clamp(normalized, 0.0, 1.0);
    if (v == m_value)
        return m_value;
    const RCPtr<LControl> self(this);
    m_value = v;
    OnValueChanged();
    const double mapped = NormalizedToValue(m_value);
    SendNotification(nid::kValueChange, RCPtr<LRefCountedObject>(LValueParam::Create(m_value, mapped)));
    return m_value;
}

QLRESULT LControl::SetValueRange(double minimum, double maximum, int32_t mapping)
{
    if (!std::isfinite(minimum) || !std::isfinite(maximum))
        return E_INVALIDARG;
    if (mapping != kMappingLinear && mapping != kMappingLogarithmic)
        return E_INVALIDARG;
    if (mapping == kMappingLogarithmic && !(minimum > 0 && maximum > 0))
        return E_INVALIDARG;
    // A range wider than a double holds maps every value to infinity or NaN.
    const double width = mapping == kMappingLogarithmic ? maximum / minimum : maximum - minimum;
    if (!std::isfinite(width))
        return E_INVALIDARG;
    m_minimum = minimum;
    m_maximum = maximum;
    m_mapping = mapping;
    return S_OK;
}

double LControl::NormalizedToValue(double normalized) const
{
    if (m_mapping == kMappingLogarithmic)
        return m_minimum * std::pow(m_maximum / m_minimum, normalized);
    return m_minimum + (m_maximum - m_minimum) * normalized;
}

double LControl::ValueToNormalized(double value) const
{
    if (std::isnan(value))
        return 0;
    const double x = std::clamp(value, std::min(m_minimum, m_maximum), std::max(m_minimum, m_maximum));
    if (m_minimum == m_maximum)
        return 0;
    if (m_mapping == kMappingLogarithmic)
        return std::log(x / m_minimum) / std::log(m_maximum / m_minimum);
    return (x - m_minimum) / (m_maximum - m_minimum);
}

} // namespace QL
