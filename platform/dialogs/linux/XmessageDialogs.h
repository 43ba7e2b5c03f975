#pragma once
// The system message box: xmessage, started without a shell, the text on its
// standard input; standard error where xmessage cannot show the box.
#include <platform/dialogs/Dialogs.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace platform::dialogs {

// xmessage's arguments (after the program name) for a box: the caption as the
// window title, one button per answer reporting 100 + the answer as its exit
// status, the default button marked, the text read from standard input.
std::vector<std::string> XmessageArguments(const std::string& caption, uint32_t flags);

// A system backend running `program` (searched on PATH when it has no
// slash), writing to `fallback` when it cannot run it or no display is set.
std::unique_ptr<IDialogs> CreateXmessageDialogs(const std::string& program, std::FILE* fallback);

} // namespace platform::dialogs
