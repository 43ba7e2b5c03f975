#pragma once
// The program's command line as one wide text, the way the update processor
// and the debug option read it: the arguments after the program's own name,
// joined by blanks.
#include <ql/StringT.h>

// An argument holding a blank is quoted so that it stays one word: an option
// with a value ("-NAME=a b") has its value quoted, anything else is quoted
// whole. An argument or value the user quoted already keeps its own quotes.
// Arguments are UTF-8; a byte that is not stands as U+FFFD.
QL::WString BuildCommandLine(int argc, const char* const* argv);
