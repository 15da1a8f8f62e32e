/// The JSON form of a report: every stream with every field (documented in
/// docs/tovdump.md). Written stream by stream, as each is loaded.
#pragma once

#include <string>
#include <vector>

#include "tools/tovdump/json_writer.h"
#include "tools/tovdump/report_reader.h"

class CSystemInfo;
class CCmDevice;

namespace tovdump {

/// The value of one stream: its status, size and problem, and when it
/// loaded, its "record".
void WriteStreamJson(JsonWriter& json, const LoadedStream& stream);

/// The parts of that value, for other forms of a report: the "status",
/// "bytes" and "error" keys of the stream's object; the record of a loaded
/// object; a device's configurations ("log_confs"); the computer's record
/// ("system_info", or null).
void WriteStreamStatus(JsonWriter& json, const LoadedStream& stream);
void WriteRecordValue(JsonWriter& json, const CObject& object);
void WriteLogConfsValue(JsonWriter& json, const CCmDevice& device);
void WriteSystemInfoValue(JsonWriter& json, const CSystemInfo* pInfo);

/// A GUID in its registry form, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
std::string GuidText(const GUID& guid);

}  // namespace tovdump
