/// The kernel module database of the running release below the live root,
/// opened with libkmod: the services read a module's file and fields from
/// it, the devices the modules whose aliases name them.
#pragma once

#include <memory>
#include <string>

#include "platform/machine/live/live_source.h"

struct kmod_ctx;

namespace tov::machine::live {

struct KmodDeleter {
  void operator()(kmod_ctx* ctx) const;
};
using KmodContext = std::unique_ptr<kmod_ctx, KmodDeleter>;

/// The module folder of a release: "/lib/modules/<release>".
std::string ModuleFolder(const std::string& release);

/// Opens the module database of `release` below the root, its indexes
/// loaded. With `configuration`, the modprobe configuration folders below
/// the root are read too (blacklists, install commands); without, nothing
/// but the module indexes. Null when there is no release or no such folder:
/// then the host cannot say which modules it has.
KmodContext OpenModuleDatabase(const LiveRoot& where, const std::string& release,
                               bool configuration);

}  // namespace tov::machine::live
