/// The kernel module database of a release below the live root, read from
/// the text files every module tree ships (modules.dep, modules.alias,
/// modules.builtin, modules.builtin.modinfo) and from modprobe's
/// configuration, each a whole-file read within its size limit: the services
/// read a module's file and fields from it, the devices the modules whose
/// aliases name them.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/machine/live/live_modinfo.h"
#include "platform/machine/live/live_source.h"

namespace tov::machine::live {

/// The module folder of a release: "/lib/modules/<release>".
std::string ModuleFolder(const std::string& release);

/// A module's name as the kernel spells it: '_' where file names and
/// configuration may use '-'.
std::string ModuleName(std::string_view name);

/// True when `text` matches the shell pattern `pattern` (`*`, `?`, `[...]`
/// with `!` or `^` and ranges, `\` quoting), as modprobe matches aliases.
/// Takes time in proportion to the product of both lengths at most.
bool MatchesPattern(std::string_view pattern, std::string_view text);

class ModuleIndex {
 public:
  /// Reads the module folder of `release` below the root; with
  /// `configuration`, the blacklist and install lines of modprobe's
  /// configuration folders below the root too. Knows no module when there
  /// is no release or no such folder: then the host cannot say which
  /// modules it has.
  ModuleIndex(const LiveRoot& where, const std::string& release, bool configuration);

  /// The modules whose aliases match `modalias`: those of module files, or
  /// when none, those of the kernel image; blacklisted ones left out. None
  /// for a modalias longer than a path may be.
  std::vector<std::string> Lookup(std::string_view modalias) const;
  /// The module's file, a path below the root; empty when it has none
  /// (built in, or unknown).
  std::string Path(const std::string& name) const;
  /// The module's fields: from its file, or for a built-in module those the
  /// kernel image lists.
  ModuleFields Fields(const std::string& name) const;
  /// The first install command of the configuration whose module pattern
  /// matches the module's name.
  std::optional<std::string> InstallCommand(const std::string& name) const;

 private:
  struct Entry {
    std::string pattern;
    std::string value;
  };
  void ReadDependencies(const std::string& text);
  void ReadAliases(const std::string& text);
  void ReadBuiltIn(const std::string& names, const std::string& fields);
  void ReadConfiguration(const std::string& text);

  const LiveRoot& where_;
  std::string folder_;
  std::map<std::string, std::string> files_;  // a module's path in the tree
  std::vector<Entry> aliases_;                // alias pattern, module name
  std::vector<Entry> builtin_aliases_;        // of the kernel image's modules
  std::set<std::string> builtin_;
  std::map<std::string, ModuleFields> builtin_fields_;
  std::set<std::string> blacklist_;
  std::vector<Entry> install_;  // module pattern, command
};

}  // namespace tov::machine::live
