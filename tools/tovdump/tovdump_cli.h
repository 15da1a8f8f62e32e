/// The tovdump command: arguments in, report text out, exit status back.
/// main() calls it with the process's streams; tests and the fuzzer call it
/// with string streams.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "tools/tovdump/text_decode.h"

namespace tovdump {

/// Exit statuses.
enum ExitStatus { kExitOk = 0, kExitLoadFailure = 1, kExitUsage = 2 };

/// Runs tovdump with args (without the program name). Problems go to err,
/// one line each, prefixed "tovdump: ".
int RunTovdump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// Takes args[i] as every tovdump command does once its own options did not
/// match: `--codepage CP` sets codePage (i moves on to CP), any other word
/// that starts with '-' is an unknown option, anything else is a file name.
/// False on a refused argument, with the reason in strError.
bool TakeCommonArg(const std::vector<std::string>& args, size_t& i, CodePage& codePage,
                   std::vector<std::string>& files, std::string& strError);

}  // namespace tovdump
