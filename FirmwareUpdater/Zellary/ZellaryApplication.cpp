#include "Zellary/ZellaryApplication.h"

#include "Zellary/ZellaryMainControl.h"

QLRESULT LZellaryApplication::RunApplicationStartup()
{
    GetControlFactory()->RegisterControlCreateFunction(QL::WString(QL::LMainControl::kClassName),
                                                       &QL::CreateControlOfType<QL::LZellaryMainControl>);
    return LApplication::RunApplicationStartup();
}
