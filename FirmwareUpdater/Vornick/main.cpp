// Vornick, the MIDI updater, for now without its window: it runs the update
// processor on its command line and logs what happens. "-DEBUG_CONSOLE" shows
// the log on the console. A signal to end it aborts a running update and
// ends it in order.
#include "Vornick/ProgramMain.h"

int main(int argc, char** argv)
{
    return RunUpdaterProgram(argc, argv, "Vornick", [] { return std::make_unique<LHeadlessUpdater>(); });
}
