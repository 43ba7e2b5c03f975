#pragma once
// Zellary's application object: the updaters' shared one, whose window
// content is Zellary's main control (with the hand-over to the MIDI updater).
#include "UI/Application.h"

class LZellaryApplication : public LApplication
{
public:
    using LApplication::LApplication;

    // Registers Zellary's main control for the main control's class before
    // the shared start-up does: a class keeps the first function registered.
    QLRESULT RunApplicationStartup() override;

protected:
    ~LZellaryApplication() override = default;
};
