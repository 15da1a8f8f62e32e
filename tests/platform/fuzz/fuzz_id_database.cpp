// libFuzzer target over the PCI/USB ID database reader: the input is the
// database; names are asked for numbers taken from it and for fixed ones,
// each twice (the second answer comes from the noted places).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/machine/live/live_hwdata.h"
#include "tests/platform/fuzz/fuzz_root.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tov::machine::live::IdDatabase;
  tov::fuzz::WriteFile("/ids", std::string_view(reinterpret_cast<const char*>(data), size));
  IdDatabase db = IdDatabase::Load(tov::machine::live::LiveRoot{tov::fuzz::FuzzRoot()}, "/ids");
  auto number = [&](size_t at) -> uint16_t {
    return at + 1 < size ? static_cast<uint16_t>(data[at] << 8 | data[at + 1]) : 0x8086;
  };
  for (int round = 0; round < 2; ++round) {
    for (uint16_t vendor : {number(0), number(4), uint16_t{0x8086}, uint16_t{0x1af4}}) {
      std::string name = db.Vendor(vendor);
      if (name.find('\n') != std::string::npos) std::abort();
      for (uint16_t device : {number(2), number(6), uint16_t{0x1000}}) db.Device(vendor, device);
    }
    db.ClassName(static_cast<uint32_t>(number(0)) << 8 | (size > 8 ? data[8] : 0));
    db.ClassName(0x020000);
  }
  return 0;
}
