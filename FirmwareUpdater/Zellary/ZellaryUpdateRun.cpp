#include "Zellary/ZellaryUpdateRun.h"

#include "Zellary/ZellaryProcessor.h"

#include <ql/DebugOutput.h>

#include <platform/clock/Clock.h>

LZellaryUpdateRun::LZellaryUpdateRun() : LUpdateRun("Zellary", &LZellaryProcessor::Create)
{
}

void LZellaryUpdateRun::AfterRun()
{
    const QL::RCPtr<LUpdateProcessor> processor = GetProcessor();
    const QL::RCPtr<LUpdateEngineInterface> engine = processor ? processor->GetEngine() : nullptr;
    if (!engine || engine->GetUpdateState(false) != LUpdateEngineInterface::Finished ||
        engine->GetDeviceState() == LUpdateEngineInterface::NotInUpdateMode)
        return;
    QL::LDebugOutput::Get().Narrow() << "Zellary: waiting for the device to restart" << std::endl;
    for (int check = 0; check < kReturnChecks; ++check) {
        // A request to end is not kept waiting for the device.
        if (IsEndRequested()) {
            QL::LDebugOutput::Get().Narrow() << "Zellary: the program ends: no longer waiting for the device"
                                             << std::endl;
            return;
        }
        platform::clock::SleepMs(kReturnCheckMs);
        if (QL::Failed(engine->RefreshSelectedDeviceState()))
            break;
        DrainNotifications();
        if (engine->GetDeviceState() == LUpdateEngineInterface::NotInUpdateMode)
            return;
    }
    QL::LDebugOutput::Get().Narrow() << "Zellary: the device did not come back" << std::endl;
}
