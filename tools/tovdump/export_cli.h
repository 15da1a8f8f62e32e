/// `tovdump export`: loads report files into the fleet tables of a SQLite
/// database or of a folder of JSON lines, one report at a time.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tovdump {

/// Runs `tovdump export` with args (after the word "export"). Problems go to
/// err, one line each, prefixed "tovdump: "; what was loaded to out. The
/// exit status is that of RunTovdump.
int RunExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tovdump
