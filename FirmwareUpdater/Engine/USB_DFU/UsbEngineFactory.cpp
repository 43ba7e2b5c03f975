// The USB updater's engine, as the update processor asks for it.
#include "Engine/USB_DFU/UpdateEngine.h"

QL::RCPtr<LUpdateEngineInterface> LUpdateEngineInterface::Create()
{
    return LUpdateEngine::Create();
}
