#include "platform/machine/live/live_module_index.h"

#include <algorithm>
#include <map>

#include "platform/machine/live/live_files.h"

namespace tov::machine::live {

namespace {

// Where modprobe reads its configuration, in the order it reads them: a
// file of an earlier folder hides one of the same name in a later one.
constexpr const char* kConfigurationFolders[] = {"/etc/modprobe.d", "/run/modprobe.d",
                                                 "/usr/local/lib/modprobe.d",
                                                 "/usr/lib/modprobe.d", "/lib/modprobe.d"};

// The longest alias looked up or pattern kept: a path's length, as modprobe
// allows. Longer ones name no module.
constexpr size_t kMaxAlias = 4095;

// Calls `line` with each line of `text`, without its '\n'.
template <class Line>
void ForEachLine(std::string_view text, Line line) {
  while (!text.empty()) {
    size_t end = std::min(text.find('\n'), text.size());
    line(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

// A module's name from its file's path: "kernel/x/snd-hda-intel.ko.xz" is
// snd_hda_intel.
std::string NameOfFile(std::string_view path) {
  std::string_view name = BaseName(path);
  return ModuleName(name.substr(0, name.find('.')));
}

// An alias as modprobe compares it: '-' becomes '_' outside brackets. None
// for one with unpaired brackets or longer than kMaxAlias.
std::optional<std::string> NormalAlias(std::string_view alias) {
  if (alias.size() > kMaxAlias) return std::nullopt;
  std::string out(alias);
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '-') out[i] = '_';
    if (out[i] == ']') return std::nullopt;
    if (out[i] == '[') {
      i = out.find(']', i);
      if (i == std::string::npos) return std::nullopt;
    }
  }
  return out;
}

// The first word of `text` and the rest after the blank that ends it.
std::pair<std::string_view, std::string_view> FirstWord(std::string_view text) {
  text = text.substr(std::min(text.find_first_not_of(" \t"), text.size()));
  size_t end = std::min(text.find_first_of(" \t"), text.size());
  return {text.substr(0, end), text.substr(std::min(end + 1, text.size()))};
}

// Matches the pattern element at `p` (a character, `?`, a bracket list, a
// quoted character) against `c`, and moves `p` past it.
bool MatchOne(std::string_view pattern, size_t& p, unsigned char c) {
  if (pattern[p] == '?') {
    ++p;
    return true;
  }
  if (pattern[p] == '[') {
    size_t q = p + 1;
    bool negate = q < pattern.size() && (pattern[q] == '!' || pattern[q] == '^');
    if (negate) ++q;
    bool found = false;
    for (bool first = true; q < pattern.size() && (first || pattern[q] != ']'); first = false) {
      if (pattern[q] == '\\' && q + 1 < pattern.size()) ++q;
      unsigned char low = pattern[q], high = low;
      if (q + 2 < pattern.size() && pattern[q + 1] == '-' && pattern[q + 2] != ']') {
        q += 2;
        if (pattern[q] == '\\' && q + 1 < pattern.size()) ++q;
        high = pattern[q];
      }
      found = found || (low <= c && c <= high);
      ++q;
    }
    if (q < pattern.size()) {
      p = q + 1;
      return found != negate;
    }
    // Without its ']' a '[' is an ordinary character.
  }
  if (pattern[p] == '\\' && p + 1 < pattern.size()) ++p;
  return static_cast<unsigned char>(pattern[p++]) == c;
}

}  // namespace

std::string ModuleFolder(const std::string& release) { return "/lib/modules/" + release; }

std::string ModuleName(std::string_view name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), '-', '_');
  return out;
}

// Each element but '*' matches one character, so on a mismatch only the
// last '*' needs to take one character more: no backtracking further back.
bool MatchesPattern(std::string_view pattern, std::string_view text) {
  size_t p = 0, t = 0, star = std::string_view::npos, star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = ++p;
      star_text = t;
      continue;
    }
    size_t next = p;
    if (p < pattern.size() && MatchOne(pattern, next, static_cast<unsigned char>(text[t]))) {
      p = next;
      ++t;
      continue;
    }
    if (star == std::string_view::npos) return false;
    p = star;
    t = ++star_text;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

ModuleIndex::ModuleIndex(const LiveRoot& where, const std::string& release, bool configuration)
    : where_(where), folder_(ModuleFolder(release)) {
  if (release.empty() || !IsDirectory(where, folder_)) return;
  ReadDependencies(ReadFile(where, folder_ + "/modules.dep").value_or(""));
  ReadAliases(ReadFile(where, folder_ + "/modules.alias").value_or(""));
  ReadBuiltIn(ReadFile(where, folder_ + "/modules.builtin").value_or(""),
              ReadFile(where, folder_ + "/modules.builtin.modinfo").value_or(""));
  if (!configuration) return;
  std::map<std::string, std::string> files;  // by name, the first folder's
  for (const char* folder : kConfigurationFolders) {
    for (const std::string& name : ListDirectory(where, folder)) {
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".conf") == 0) {
        files.emplace(name, std::string(folder) + "/" + name);
      }
    }
  }
  for (const auto& [name, path] : files) ReadConfiguration(ReadFile(where, path).value_or(""));
}

// "kernel/x/e1000e.ko: kernel/y/dep.ko ...": each module's file.
void ModuleIndex::ReadDependencies(const std::string& text) {
  ForEachLine(text, [this](std::string_view line) {
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return;
    std::string_view path = line.substr(0, colon);
    files_.emplace(NameOfFile(path), std::string(path));
  });
}

// "alias PATTERN MODULE" after comments.
void ModuleIndex::ReadAliases(const std::string& text) {
  ForEachLine(text, [this](std::string_view line) {
    auto [command, rest] = FirstWord(line);
    if (command != "alias") return;
    auto [pattern, after] = FirstWord(rest);
    std::string_view module = FirstWord(after).first;
    std::optional<std::string> normal = NormalAlias(pattern);
    if (normal && !normal->empty() && !module.empty()) aliases_.push_back({*normal, ModuleName(module)});
  });
}

// The paths of the kernel image's modules, and their NUL-separated
// "name.key=value" fields.
void ModuleIndex::ReadBuiltIn(const std::string& names, const std::string& fields) {
  ForEachLine(names, [this](std::string_view line) {
    line = Trim(line);
    if (!line.empty()) builtin_.insert(NameOfFile(line));
  });
  for (auto& [key, value] : SplitModuleFields(fields)) {
    size_t dot = key.find('.');
    if (dot == std::string::npos || dot == 0) continue;
    std::string module = key.substr(0, dot);
    std::string field = key.substr(dot + 1);
    if (field == "alias") {
      if (std::optional<std::string> normal = NormalAlias(value)) builtin_aliases_.push_back({*normal, module});
    }
    builtin_fields_[module].emplace_back(std::move(field), std::move(value));
  }
}

// "blacklist MODULE" and "install MODULE COMMAND..."; a line that ends in
// '\' goes on on the next.
void ModuleIndex::ReadConfiguration(const std::string& text) {
  std::string joined;
  ForEachLine(text, [&](std::string_view line) {
    if (!line.empty() && line.back() == '\\') {
      joined.append(line.substr(0, line.size() - 1));
      return;
    }
    joined.append(line);
    auto [command, rest] = FirstWord(joined);
    auto [module, tail] = FirstWord(rest);
    if (!command.empty() && command[0] != '#' && !module.empty()) {
      if (command == "blacklist") blacklist_.insert(ModuleName(module));
      if (command == "install") install_.push_back({ModuleName(module), std::string(tail)});
    }
    joined.clear();
  });
}

std::vector<std::string> ModuleIndex::Lookup(std::string_view modalias) const {
  std::vector<std::string> modules;
  std::optional<std::string> key = NormalAlias(modalias);
  if (!key) return modules;
  for (const std::vector<Entry>* table : {&aliases_, &builtin_aliases_}) {
    for (const Entry& alias : *table) {
      if (MatchesPattern(alias.pattern, *key) &&
          std::find(modules.begin(), modules.end(), alias.value) == modules.end()) {
        modules.push_back(alias.value);
      }
    }
    if (!modules.empty()) break;
  }
  modules.erase(std::remove_if(modules.begin(), modules.end(),
                               [this](const std::string& m) { return blacklist_.count(m) > 0; }),
                modules.end());
  return modules;
}

std::string ModuleIndex::Path(const std::string& name) const {
  auto found = files_.find(name);
  if (found == files_.end()) return {};
  return found->second[0] == '/' ? found->second : folder_ + "/" + found->second;
}

ModuleFields ModuleIndex::Fields(const std::string& name) const {
  if (builtin_.count(name)) {
    auto found = builtin_fields_.find(name);
    return found == builtin_fields_.end() ? ModuleFields{} : found->second;
  }
  std::string path = Path(name);
  return path.empty() ? ModuleFields{} : ReadModuleFields(where_, path);
}

std::optional<std::string> ModuleIndex::InstallCommand(const std::string& name) const {
  for (const Entry& install : install_) {
    if (MatchesPattern(install.pattern, name)) return install.value;
  }
  return std::nullopt;
}

}  // namespace tov::machine::live
