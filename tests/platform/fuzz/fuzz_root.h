/// A captured root for the fuzz targets of the live readers: one fresh folder
/// per process (in memory, below /dev/shm where there is one), whose files
/// each input rewrites, removed when the process ends.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace tov::fuzz {

/// The root folder, made on first use.
const std::string& FuzzRoot();
/// Writes `text` to `path` (absolute, below the root), making its folders.
void WriteFile(const std::string& path, std::string_view text);

/// The part of `input` before its first NUL and the part after it: two files
/// from one input.
std::pair<std::string_view, std::string_view> SplitAtNul(std::string_view input);

}  // namespace tov::fuzz
