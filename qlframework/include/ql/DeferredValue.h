#pragma once
// Sliders, knobs and scroll bars keep a value set while the user drags them
// waiting, so the drag is not pulled away under the pointer; the drag's end
// hands the waiting value over once.
#include <optional>

namespace QL {

// Takes the waiting value (none is waiting afterwards): it is to be applied
// when the control applies such values and it is a normalized value.
inline std::optional<double> TakeDeferredValue(double& deferred, bool apply) noexcept
{
    const double value = deferred;
    deferred = -1.0;
    if (apply && value >= 0.0 && value <= 1.0)
        return value;
    return std::nullopt;
}

} // namespace QL
