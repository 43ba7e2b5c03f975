// The USB updater's own versions of the application's shared functions.
#include "UI/Application.h"
#include "Zellary/ZellaryUpdateRun.h"

const QL::WString& LApplication::GetApplicationName()
{
    static const QL::WString name = QL::WString(u"Valtro DJ") + QL::WString(u"_") +
                                    QL::WString(u"DEVICE_FAMILY_NAME_String") + QL::WString(u"_XMOS_FirmwareUpdater");
    return name;
}

std::unique_ptr<LUpdateRun> LApplication::CreateRun()
{
    return std::make_unique<LZellaryUpdateRun>();
}
