/*
 * Gives each fuzz process one fresh folder, made on the first FuzzRoot call and removed at exit.
 * WriteFile places each input's files below it, and SplitAtNul cuts one input into two files.
 */
#include "tests/platform/fuzz/fuzz_root.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tov::fuzz {

namespace {

std::string MakeRoot() {
  std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
  std::string pattern = base + "/tov-fuzz-XXXXXX";
  // mkdtemp fills in the XXXXXX in place, so pattern becomes the new folder's path.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  static std::string removed_at_exit;
  removed_at_exit = pattern;
  // A captureless lambda can capture nothing, so it reaches the path through the static.
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(removed_at_exit, ignored);
  });
  return pattern;
}

}  // namespace

const std::string& FuzzRoot() {
  static const std::string root = MakeRoot();
  return root;
}

void WriteFile(const std::string& path, std::string_view text) {
  std::filesystem::path full = FuzzRoot() + path;
  std::filesystem::create_directories(full.parent_path());
  // trunc drops the previous input's bytes; binary keeps NULs.
  std::ofstream(full, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::pair<std::string_view, std::string_view> SplitAtNul(std::string_view input) {
  size_t nul = input.find('\0');
  if (nul == std::string_view::npos) return {input, {}};
  return {input.substr(0, nul), input.substr(nul + 1)};
}

}  // namespace tov::fuzz
