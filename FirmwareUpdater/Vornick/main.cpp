// Vornick, the MIDI updater. Its application object starts it (one instance;
// a second start hands its command line over), runs the update processor on
// the command line and opens the window, unless the silent options end the
// program first. A signal to end it, or the loss of the display, aborts a
// running update and ends it in order.
#include "UI/Application.h"
#include "UI/CommandLine.h"

#include <ql/MFCFrameworkApp.h>

#include <platform/endsignal/EndSignal.h>
#include <platform/window/DisplayLoss.h>

#include <csignal>

#include <VornickResources.h>

QL::MFCFrameworkApp<LApplication> theApp;

int main(int argc, char** argv)
{
    platform::resources::RegisterProgramModule(&VornickResources);
    // Before any thread starts: an interrupt or termination request then
    // ends the program in order instead of cutting a transfer short.
    platform::endsignal::Watch([](int signal) { LApplication::RequestEnd(signal); });
    // A lost display is the session hanging up: the same orderly end.
    platform::window::WatchDisplayLoss([] { LApplication::RequestEnd(SIGHUP); });
    return theApp.WinMain(BuildCommandLine(argc, argv));
}
