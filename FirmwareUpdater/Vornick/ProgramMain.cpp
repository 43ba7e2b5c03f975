#include "Vornick/ProgramMain.h"

#include "Vornick/CommandLine.h"

#include <ql/DebugConsoleOption.h>
#include <ql/DebugOutput.h>

#include <platform/endsignal/EndSignal.h>

#include <exception>
#include <iostream>

int RunUpdaterProgram(int argc, char** argv, const char* programName, HeadlessUpdaterMaker make)
{
    // Before any thread starts: an interrupt or termination request then
    // ends the program in order instead of cutting a transfer short.
    platform::endsignal::Watch([](int signal) { LHeadlessUpdater::RequestEnd(signal); });
    try {
        const QL::WString commandLine = BuildCommandLine(argc, argv);
        QL::ApplyDebugConsoleOption(QL::ParseDebugConsoleOption(commandLine.ToUTF8().c_str()), QL::LDebugOutput::Get());
        const std::unique_ptr<LHeadlessUpdater> updater = make();
        return updater->Run(commandLine);
    } catch (const std::exception& error) {
        std::cerr << programName << ": " << error.what() << std::endl;
        return LHeadlessUpdater::kExitStartupFailed;
    }
}
