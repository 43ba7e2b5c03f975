// Zellary, the USB updater, for now without its window: it runs the update
// processor on its command line with the USB engine and logs what happens.
// "-DEBUG_CONSOLE" shows the log on the console.
#include "Vornick/CommandLine.h"
#include "Zellary/HeadlessZellary.h"

#include <ql/DebugConsoleOption.h>
#include <ql/DebugOutput.h>

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    try {
        const QL::WString commandLine = BuildCommandLine(argc, argv);
        QL::ApplyDebugConsoleOption(QL::ParseDebugConsoleOption(commandLine.ToUTF8().c_str()), QL::LDebugOutput::Get());
        LHeadlessZellary updater;
        return updater.Run(commandLine);
    } catch (const std::exception& error) {
        std::cerr << "Zellary: " << error.what() << std::endl;
        return LHeadlessUpdater::kExitStartupFailed;
    }
}
