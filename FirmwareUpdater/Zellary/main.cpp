// Zellary, the USB updater, for now without its window: it runs the update
// processor on its command line with the USB engine and logs what happens.
// "-DEBUG_CONSOLE" shows the log on the console. A signal to end it aborts a
// running download and ends it in order, as Vornick does.
#include "Vornick/ProgramMain.h"
#include "Zellary/HeadlessZellary.h"

int main(int argc, char** argv)
{
    return RunUpdaterProgram(argc, argv, "Zellary",
                             [] { return std::unique_ptr<LHeadlessUpdater>(std::make_unique<LHeadlessZellary>()); });
}
