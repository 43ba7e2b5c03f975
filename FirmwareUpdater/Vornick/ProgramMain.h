#pragma once
// What the main of each updater program does, for now without its window:
// watch for requests to end, read the command line and the debug console
// option, run the headless updater and turn an escaped error into the
// start-up failure's exit code.
#include "Vornick/HeadlessUpdater.h"

#include <memory>

// Makes the program's own headless updater.
using HeadlessUpdaterMaker = std::unique_ptr<LHeadlessUpdater> (*)();

// The process's exit code. `programName` starts the line of an escaped error.
int RunUpdaterProgram(int argc, char** argv, const char* programName, HeadlessUpdaterMaker make);
