#pragma once
// Zellary without its window (for now): the shared headless run with the USB
// processor, and after a finished download the wait the window does for the
// mixer to come back in its runtime identity (up to 20 looks, 500 ms apart).
#include "UI/UpdateRun.h"

class LZellaryUpdateRun : public LUpdateRun
{
public:
    static constexpr int kReturnChecks = 20;
    static constexpr uint32_t kReturnCheckMs = 500;

    LZellaryUpdateRun();

protected:
    void AfterRun() override;
};
