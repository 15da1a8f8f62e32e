// libFuzzer target over the module tree's readers: the input is, separated by
// NULs, modules.alias, modules.dep, modules.builtin, modules.builtin.modinfo,
// a modprobe configuration file and, after the fifth NUL, the module file
// kernel/fuzz.ko (its own NULs kept). The index is read as the live machine
// reads it, the aliases of the alias file's first lines are looked up, and
// the fields of every module found are read, the module file's through its
// ELF section headers. What a module gives comes from the files: no field
// outgrows the input.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/live/live_modinfo.h"
#include "platform/machine/live/live_module_index.h"
#include "tests/platform/fuzz/fuzz_root.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tov::machine::live;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  std::string_view rest = input;
  while (parts.size() < 5) {
    auto [part, after] = tov::fuzz::SplitAtNul(rest);
    parts.push_back(part);
    rest = after;
  }
  const std::string folder = ModuleFolder("6.1.0-fuzz");
  tov::fuzz::WriteFile(folder + "/modules.alias", parts[0]);
  tov::fuzz::WriteFile(folder + "/modules.dep", parts[1]);
  tov::fuzz::WriteFile(folder + "/modules.builtin", parts[2]);
  tov::fuzz::WriteFile(folder + "/modules.builtin.modinfo", parts[3]);
  tov::fuzz::WriteFile("/etc/modprobe.d/fuzz.conf", parts[4]);
  tov::fuzz::WriteFile(folder + "/kernel/fuzz.ko", rest);

  const LiveRoot where{tov::fuzz::FuzzRoot()};
  ModuleIndex index(where, "6.1.0-fuzz", true);
  // The aliases the alias file names ("alias <pattern> <module>"), as
  // devices would ask for them, and one with no pattern of its own.
  std::vector<std::string> modaliases{"pci:v00008086d0000100Esv00008086sd00001000bc02sc00i00"};
  std::string_view aliases = parts[0];
  while (!aliases.empty() && modaliases.size() < 16) {
    size_t end = aliases.find('\n');
    std::string_view line = aliases.substr(0, end);
    aliases = end == std::string_view::npos ? std::string_view() : aliases.substr(end + 1);
    if (line.rfind("alias ", 0) == 0) modaliases.emplace_back(line.substr(6, line.find(' ', 6) - 6));
  }
  std::vector<std::string> modules{"fuzz"};
  for (const std::string& modalias : modaliases) {
    for (std::string& name : index.Lookup(modalias)) modules.push_back(std::move(name));
  }
  for (const std::string& name : modules) {
    index.Path(name);
    index.InstallCommand(name);
    for (const auto& [key, value] : index.Fields(name)) {
      if (key.size() + value.size() > size) std::abort();
    }
  }
  for (const auto& [key, value] : ReadModuleFields(where, folder + "/kernel/fuzz.ko")) {
    if (key.size() + value.size() > rest.size()) std::abort();
  }
  return 0;
}
