#pragma once
// Which condition bits came on or went off in a condition change. The
// values are copied: the control base reuses one conditions parameter per
// control, so a change made while this one is handled would overwrite it.
#include <ql/ControlParams.h>

#include <cstdint>

namespace QL {

struct ConditionEdges
{
    explicit ConditionEdges(const LConditionsParam& change) noexcept
        : before(change.PreviousConditions), after(change.CurrentConditions)
    {
    }
    bool CameOn(uint32_t bit) const noexcept { return (before & bit) == 0 && (after & bit) != 0; }
    bool WentOff(uint32_t bit) const noexcept { return (before & bit) != 0 && (after & bit) == 0; }

    uint32_t before;
    uint32_t after;
};

} // namespace QL
