// The MIDI updater's engine, as the update processor asks for it. Kept out of
// the engine library: the USB updater links that library with an engine of its
// own, and the engine tests with a scripted one.
#include "Engine/UpdateEngine.h"

QL::RCPtr<LUpdateEngineInterface> LUpdateEngineInterface::Create()
{
    return LUpdateEngine::Create();
}
