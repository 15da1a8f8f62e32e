// The machine behind the test Configuration Manager library: the fixture that
// TOV_MACHINE names, loaded on the library's first call, as the Linux program
// loads it at start-up. The library's entry points are the Linux platform
// layer's own (platform/posix/src/cfgmgr_*.cpp); this file gives them the
// machine they ask for. A fixture that cannot be loaded is said once on
// standard error, and every entry point then fails.
#include "tests/wine/cfgmgr32/fixture_machine.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "platform/machine/fixture_loader.h"
#include "platform/posix/src/machine_access.h"
#include "win32_api.h"

namespace tov::wine_test {

machine::Machine* FixtureMachine() {
  static std::once_flag once;
  static std::unique_ptr<machine::Machine> fixture;
  std::call_once(once, [] {
    const char* path = std::getenv("TOV_MACHINE");
    std::string error = "TOV_MACHINE is not set";
    auto loaded = std::make_unique<machine::Machine>();
    if (path != nullptr && *path != '\0' && machine::LoadMachineFixture(path, *loaded, &error)) {
      fixture = std::move(loaded);
    } else {
      std::fprintf(stderr, "cfgmgr32 (test library): %s\n", error.c_str());
    }
  });
  return fixture.get();
}

}  // namespace tov::wine_test

namespace tov::posix {

machine::Machine* MachineFor(const char* operation) {
  machine::Machine* m = wine_test::FixtureMachine();
  if (m == nullptr) {
    SetLastError(ERROR_NOT_READY);
    return nullptr;
  }
  m->CallLog().Count(operation);
  return m;
}

UINT MachineAnsiCodePage() {
  machine::Machine* m = wine_test::FixtureMachine();
  return m == nullptr ? 0 : m->AnsiCodePage();
}

}  // namespace tov::posix
