#pragma once
// Shared helpers of the file, version and debug-log tests.
#include "TextHelpers.h"
#include "TempFolder.h"
#include "Unprivileged.h"

#include <ql/StringT.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace files_test {

using qltest::U8;
using qltest::W;
using qltest::TempFolder;

// The text of the runtime error the call throws, or a marker when none.
template <class F>
std::string RuntimeErrorText(F&& call)
{
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "<no runtime error>";
}



using qltest::kCannotDropRights;
using qltest::kKilled;
using qltest::RunUnprivileged;

} // namespace files_test
