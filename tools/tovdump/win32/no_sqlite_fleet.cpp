// Windows: Debian's packages hold no SQLite built for mingw-w64, so this
// build exports JSON lines only (docs/fleet.md says how to load them).
#include "tools/tovdump/fleet_sinks.h"

namespace tovdump {

bool SqliteFleetAvailable() { return false; }

std::unique_ptr<FleetSink> OpenSqliteFleet(const std::string&, CodePage, std::string& strError) {
  strError = "this build of tovdump has no SQLite; export with --format=jsonl";
  return nullptr;
}

}  // namespace tovdump
