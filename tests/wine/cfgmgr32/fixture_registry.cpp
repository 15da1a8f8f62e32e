/*
 * Loads a machine fixture with the same loader the Linux program uses and flattens its registry
 * model into a FixtureRegistry. The result holds the ANSI code page and a list of keys, each with
 * its full backslash-separated path and its values copied as name, type and data. Keys are listed
 * depth first using an explicit stack, so every parent comes before its subkeys.
 */
#include "tests/wine/cfgmgr32/fixture_registry.h"

#include <utility>

#include "platform/machine/fixture_loader.h"

namespace tov::wine_test {

bool ReadFixtureRegistry(const std::string& path, FixtureRegistry* registry, std::string* error) {
  machine::Machine m;
  if (!machine::LoadMachineFixture(path, m, error)) return false;
  registry->code_page = m.AnsiCodePage();
  registry->keys.clear();
  // Depth first, each key before its subkeys, in the model's order.
  std::vector<std::pair<const machine::RegistryKey*, std::string>> todo;
  // Top-level keys are pushed in reverse so that popping from the back yields them in the model's
  // order. Their path is the bare name, with no leading backslash.
  for (auto it = m.Registry().Subkeys().rbegin(); it != m.Registry().Subkeys().rend(); ++it) {
    todo.emplace_back(it->get(), (*it)->Name());
  }
  while (!todo.empty()) {
    auto [key, key_path] = todo.back();
    todo.pop_back();
    FixtureKey out{key_path, {}};
    for (const machine::RegistryValue& v : key->Values()) out.values.push_back({v.name, v.type, v.data});
    registry->keys.push_back(std::move(out));
    // The same reversal applies to subkeys: for subkeys A, B, C, C is pushed first and A is popped
    // first, so A and all its descendants come before B.
    for (auto it = key->Subkeys().rbegin(); it != key->Subkeys().rend(); ++it) {
      todo.emplace_back(it->get(), key_path + "\\" + (*it)->Name());
    }
  }
  return true;
}

}  // namespace tov::wine_test
