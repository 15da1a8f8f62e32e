#include "platform/machine/live/live_kmod.h"

#include <libkmod.h>

#include <optional>
#include <vector>

#include "platform/machine/live/live_files.h"

namespace tov::machine::live {

namespace {

// Where modprobe reads its configuration, in the order it reads them.
constexpr const char* kConfigurationFolders[] = {"/etc/modprobe.d", "/run/modprobe.d",
                                                 "/usr/local/lib/modprobe.d",
                                                 "/usr/lib/modprobe.d", "/lib/modprobe.d"};

}  // namespace

void KmodDeleter::operator()(kmod_ctx* ctx) const { kmod_unref(ctx); }

std::string ModuleFolder(const std::string& release) { return "/lib/modules/" + release; }

KmodContext OpenModuleDatabase(const LiveRoot& where, const std::string& release,
                               bool configuration) {
  if (release.empty() || !IsDirectory(where, ModuleFolder(release))) return nullptr;
  std::optional<std::string> folder = HostPath(where, ModuleFolder(release));
  if (!folder) return nullptr;
  // The configuration folders below the root, links resolved inside it; an
  // empty list reads no configuration at all (a null one would read the host's).
  std::vector<std::string> config;
  if (configuration) {
    for (const char* path : kConfigurationFolders) {
      if (std::optional<std::string> host = HostPath(where, path)) config.push_back(*host);
    }
  }
  std::vector<const char*> paths;
  for (const std::string& path : config) paths.push_back(path.c_str());
  paths.push_back(nullptr);
  KmodContext ctx(kmod_new(folder->c_str(), paths.data()));
  if (ctx) {
    kmod_set_log_priority(ctx.get(), 0);
    kmod_load_resources(ctx.get());
  }
  return ctx;
}

}  // namespace tov::machine::live
