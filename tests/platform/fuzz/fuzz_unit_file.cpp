// libFuzzer target over the unit-file parser: the input is a unit file and,
// after its first NUL, a drop-in of it. What the unit gives keeps within its
// bounds: 64 KiB a setting, 64 KiB of dependencies.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/machine/live/live_services_units.h"
#include "tests/platform/fuzz/fuzz_root.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tov::machine::live;
  constexpr size_t kMaxSetting = 64 * 1024;
  auto [unit, drop_in] = tov::fuzz::SplitAtNul(std::string_view(reinterpret_cast<const char*>(data), size));
  tov::fuzz::WriteFile("/etc/systemd/system/a-b@c.service", unit);
  tov::fuzz::WriteFile("/etc/systemd/system/a-.service.d/x.conf", drop_in);
  std::vector<UnitService> units = ReadUnitServices(LiveRoot{tov::fuzz::FuzzRoot()}, {"a-b@c.service"});
  for (const UnitService& u : units) {
    size_t needs = 0;
    for (const std::string& n : u.needs) needs += n.size() + 1;
    if (u.description.size() > kMaxSetting || u.user.size() > kMaxSetting || needs > kMaxSetting) {
      std::abort();
    }
  }
  return 0;
}
