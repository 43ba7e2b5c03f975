#pragma once
// Zellary's run: the shared run with the USB processor. A run that follows
// its update itself (without the window, or with the silent options) then
// waits, as the window does, for the mixer to come back in its runtime
// identity (up to 20 looks, 500 ms apart); a request to end stops the wait.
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
