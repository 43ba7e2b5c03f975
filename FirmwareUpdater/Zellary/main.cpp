// Zellary, the USB updater. Its application object starts it (one instance;
// a second start hands its command line over), runs the update processor
// with the USB engine on the command line and opens the window, unless the
// silent options end the program first. Once the mixer's USB side is up to
// date, the window starts the MIDI updater and the program ends. A signal to
// end it, or the loss of the display, aborts a running download and ends it
// in order.
#include "Zellary/ZellaryApplication.h"
#include "UI/CommandLine.h"

#include <ql/MFCFrameworkApp.h>

#include <platform/endsignal/EndSignal.h>
#include <platform/window/DisplayLoss.h>

#include <csignal>

#include <ZellaryResources.h>

QL::MFCFrameworkApp<LZellaryApplication> theApp;

int main(int argc, char** argv)
{
    platform::resources::RegisterProgramModule(&ZellaryResources);
    platform::endsignal::Watch([](int signal) { LApplication::RequestEnd(signal); });
    platform::window::WatchDisplayLoss([] { LApplication::RequestEnd(SIGHUP); });
    return theApp.WinMain(BuildCommandLine(argc, argv));
}
