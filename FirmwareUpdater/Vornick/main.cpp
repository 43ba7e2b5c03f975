// Vornick, the MIDI updater, for now without its window: it runs the update
// processor on its command line and logs what happens. "-DEBUG_CONSOLE" shows
// the log on the console.
#include "Vornick/CommandLine.h"
#include "Vornick/HeadlessUpdater.h"

#include <ql/DebugConsoleOption.h>
#include <ql/DebugOutput.h>

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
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
