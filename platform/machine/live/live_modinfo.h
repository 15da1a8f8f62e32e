/// The fields a kernel module carries in its ELF file's `.modinfo` section
/// (NUL-separated `key=value` strings: version, description, license,
/// author, vermagic, alias, ...), read with every offset and size checked
/// against the file, whatever its bytes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/machine/live/live_source.h"

namespace tov::machine::live {

using ModuleFields = std::vector<std::pair<std::string, std::string>>;

/// The `key=value` strings of NUL-separated `text`, in their order; empty
/// strings and strings without '=' are skipped.
ModuleFields SplitModuleFields(std::string_view text);

/// The fields of the module file at `path` below the root: a 32- or 64-bit
/// ELF file of either byte order. Nothing for a file that is not one, whose
/// `.modinfo` lies outside it or is larger than 4 MiB, and for compressed
/// module files (`.ko.xz`, `.ko.zst`, `.ko.gz`), which are not unpacked.
ModuleFields ReadModuleFields(const LiveRoot& where, const std::string& path);

}  // namespace tov::machine::live
