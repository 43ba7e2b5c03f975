// Vornick, the MIDI updater, for now without its window: it runs the update
// processor on its command line and logs what happens. "-DEBUG_CONSOLE" shows
// the log on the console. A signal to end it aborts a running update and
// ends it in order.
#include "Vornick/CommandLine.h"
#include "Vornick/HeadlessUpdater.h"

#include <ql/DebugConsoleOption.h>
#include <ql/DebugOutput.h>

#include <platform/endsignal/EndSignal.h>

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    // Before any thread starts: an interrupt or termination request then
    // ends the program in order instead of cutting a transfer short.
    platform::endsignal::Watch([](int signal) { LHeadlessUpdater::RequestEnd(signal); });
    try {
        const QL::WString commandLine = BuildCommandLine(argc, argv);
        QL::ApplyDebugConsoleOption(QL::ParseDebugConsoleOption(commandLine.ToUTF8().c_str()), QL::LDebugOutput::Get());
        LHeadlessUpdater updater;
        return updater.Run(commandLine);
    } catch (const std::exception& error) {
        std::cerr << "Vornick: " << error.what() << std::endl;
        return LHeadlessUpdater::kExitStartupFailed;
    }
}
