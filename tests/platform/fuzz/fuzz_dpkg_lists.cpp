// libFuzzer target over the dpkg database reader: the input is a package's
// file list and, after its first NUL, the status file. The owners of a few
// paths (and of the list's own first line) are looked up, and their version
// blocks built.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "platform/machine/live/live_services_versions.h"
#include "tests/platform/fuzz/fuzz_root.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tov::machine::live;
  auto [list, status] = tov::fuzz::SplitAtNul(std::string_view(reinterpret_cast<const char*>(data), size));
  tov::fuzz::WriteFile("/var/lib/dpkg/info/cron:amd64.list", list);
  tov::fuzz::WriteFile("/var/lib/dpkg/status", status);
  std::set<std::string> paths{"/usr/sbin/cron", "/lib/systemd/systemd", "/bin/x"};
  std::string first(list.substr(0, list.find('\n')));
  if (!first.empty()) paths.insert(first);
  PackageOwners owners = PackageOwners::Find(LiveRoot{tov::fuzz::FuzzRoot()}, paths);
  for (const std::string& path : paths) {
    const PackageFacts* facts = owners.OwnerOf(path);
    if (facts != nullptr && facts->name.empty()) std::abort();  // only named packages own files
    BuildVersionBlock(path, facts, nullptr);
  }
  return 0;
}
