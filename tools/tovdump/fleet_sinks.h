/// The destinations of the fleet export: a SQLite database, and a folder
/// of JSON lines (one file per table, as ClickHouse's JSONEachRow takes).
/// Both keep what they hold: a report already there is not added again.
#pragma once

#include <memory>
#include <string>

#include "tools/tovdump/fleet_rows.h"
#include "tools/tovdump/text_decode.h"

namespace tovdump {

/// Whether this build has SQLite (the Windows build has only JSON lines).
bool SqliteFleetAvailable();

/// The SQLite database at strPath, created with the fleet tables when it
/// does not exist or is empty. Null, with the reason, when it cannot be
/// opened, is not a database of the fleet tables, or is of another version
/// of them.
std::unique_ptr<FleetSink> OpenSqliteFleet(const std::string& strPath, CodePage codePage, std::string& strError);

/// The folder strDir of JSON lines, created when absent; rows are added at
/// the end of its files. Null, with the reason, when it cannot be made or
/// read, or holds a reports.jsonl that is not ours.
std::unique_ptr<FleetSink> OpenJsonLinesFleet(const std::string& strDir, CodePage codePage, std::string& strError);

}  // namespace tovdump
