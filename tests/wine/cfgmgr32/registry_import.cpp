// Writes the registry of a machine fixture into the registry of the Windows
// system it runs on (a test's own Wine prefix), so that the device, driver,
// class and service keys the program reads come from the real registry API:
//
//   registry_import <fixture.json>
//
// Every key of the fixture is created. A key that holds values in the fixture
// holds exactly those afterwards: values of the system's own in such a key
// are deleted first, so they cannot stand in for values the fixture lacks.
// Keys without values of their own (the keys on the way) keep what they have.
// Texts are written in the system's ANSI code page, which must be the
// fixture's. Exit status 0 on success, 1 with a message otherwise.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/wine/cfgmgr32/fixture_registry.h"

namespace {

using tov::wine_test::FixtureKey;
using tov::wine_test::FixtureRegistry;

// Deletes every value of an open key.
LONG DeleteValues(HKEY key) {
  for (;;) {
    char name[16384];
    DWORD length = sizeof name;
    LONG status = RegEnumValueA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS) return status;
    status = RegDeleteValueA(key, name);
    if (status != ERROR_SUCCESS) return status;
  }
}

LONG WriteKey(const FixtureKey& fixture_key) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, fixture_key.path.c_str(), 0, nullptr, 0,
                                KEY_ALL_ACCESS, nullptr, &key, &disposition);
  if (status != ERROR_SUCCESS) return status;
  if (!fixture_key.values.empty() && disposition == REG_OPENED_EXISTING_KEY) {
    status = DeleteValues(key);
  }
  for (size_t i = 0; status == ERROR_SUCCESS && i < fixture_key.values.size(); ++i) {
    const auto& v = fixture_key.values[i];
    status = RegSetValueExA(key, v.name.empty() ? nullptr : v.name.c_str(), 0, v.type,
                            v.data.data(), static_cast<DWORD>(v.data.size()));
  }
  RegCloseKey(key);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: registry_import <fixture.json>\n");
    return 2;
  }
  FixtureRegistry registry;
  std::string error;
  if (!tov::wine_test::ReadFixtureRegistry(argv[1], &registry, &error)) {
    std::fprintf(stderr, "registry_import: %s\n", error.c_str());
    return 1;
  }
  if (GetACP() != registry.code_page) {
    std::fprintf(stderr, "registry_import: the system's ANSI code page is %u, the fixture's %u\n",
                 GetACP(), registry.code_page);
    return 1;
  }
  size_t values = 0;
  for (const FixtureKey& key : registry.keys) {
    LONG status = WriteKey(key);
    if (status != ERROR_SUCCESS) {
      std::fprintf(stderr, "registry_import: HKLM\\%s: error %ld\n", key.path.c_str(), status);
      return 1;
    }
    values += key.values.size();
  }
  std::printf("registry_import: %zu keys, %zu values\n", registry.keys.size(), values);
  return 0;
}
