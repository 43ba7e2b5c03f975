#include <ql/MeasurementRenderer.h>

#include <ql/ApplicationServices.h>

namespace QL {

ConstRCPtr<LMeasurementRenderer> GetMeasurementRenderer()
{
    return GetApplicationServices().GetMeasurementRenderer();
}

} // namespace QL
