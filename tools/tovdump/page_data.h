/// The data a report page shows, as values of one JSON document embedded in
/// the page (documented in docs/tovdump.md): a report's streams as the JSON
/// output gives them, but the device tree as flat rows in pre-order, each
/// naming its parent and holding what changed from the row before, with each
/// distinct text once, so that a large tree stays small and shallow; and the
/// difference of two reports with the fields of every item it names.
#pragma once

#include <vector>

#include "tools/tovdump/json_writer.h"
#include "tools/tovdump/report_diff.h"
#include "tools/tovdump/report_reader.h"

namespace tovdump {

/// The value of one stream: "status", "bytes", "error" and, when it loaded,
/// its "record". A device tree's record holds "devices", rows of
/// [parent row or -1, changes, configurations]: changes are pairs of a
/// field's number in "device_keys" (each [key, whether a text]) and its
/// value where it differs from the row before (all fields in the first
/// row); a text is its place in "device_texts".
void WritePageStream(JsonWriter& json, const LoadedStream& stream);

/// The value of one category of a difference: its "name", the "added" and
/// "removed" items with their "key" and "fields", and the "changed" items
/// with their "key", each changed field's "old" and "new" in "changes", and
/// the item's "fields" as they are in the second report.
void WritePageDiffCategory(JsonWriter& json, const CategoryDiff& diff, const std::vector<DiffItem>& before,
                           const std::vector<DiffItem>& after);

}  // namespace tovdump
