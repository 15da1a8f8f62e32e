// libFuzzer target over the machine fixture loader: any bytes give a machine
// or one message of one line naming the source.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/machine/fixture_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  tov::machine::Machine machine;
  std::string error;
  if (!tov::machine::ParseMachineFixture(text, "fuzz.json", machine, &error)) {
    if (error.rfind("fuzz.json: ", 0) != 0 || error.find('\n') != std::string::npos ||
        error.size() > 8192) {
      std::abort();  // not one line naming the source
    }
  }
  return 0;
}
