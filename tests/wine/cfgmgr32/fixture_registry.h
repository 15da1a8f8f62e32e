/// The registry (HKEY_LOCAL_MACHINE) of a machine fixture as plain data: every
/// key by its full path, parents before their subkeys, with its values as the
/// machine model holds them. For programs that write it with the platform's
/// own registry API and so keep the model's declarations out of sight.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tov::wine_test {

struct FixtureValue {
  std::string name;  // empty: the key's default value
  uint32_t type = 0;
  std::vector<uint8_t> data;  // exactly as stored
};

struct FixtureKey {
  std::string path;  // below HKEY_LOCAL_MACHINE, backslash separated
  std::vector<FixtureValue> values;
};

struct FixtureRegistry {
  uint32_t code_page = 0;  // the code page of the texts
  std::vector<FixtureKey> keys;
};

/// Loads the fixture at `path` as the Linux program does and returns its
/// registry, the keys the services section writes included. False, with the
/// loader's message, for a fixture that cannot be loaded.
bool ReadFixtureRegistry(const std::string& path, FixtureRegistry* registry, std::string* error);

}  // namespace tov::wine_test
