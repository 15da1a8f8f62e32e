// What the compound-file reader and writer share: libgsf's start, its
// errors as storage errors, names in UTF-8 and reference counting. Private to
// platform/posix.
#pragma once

#include <glib.h>

#include <atomic>
#include <string>

#include "win32/storage.h"

namespace tov::posix {

/// Starts libgsf once per process.
void InitGsf();

/// The storage error for an error libgsf reports: its own errors of a file
/// carry the failing system call's errno, GLib's file errors name the same
/// causes ("the disk is full", "the folder does not exist", ...); `otherwise`
/// for no error or any other.
HRESULT StorageErrorFromGError(const GError* error, HRESULT otherwise);

/// A UTF-16 name of the interface as the UTF-8 name of the file system and of
/// libgsf; false for no name or an unpaired surrogate.
bool ToUtf8(const WCHAR* name, std::string& out);

/// COM reference counting for the objects of the reader and the writer.
template <class Interface>
class RefCounted : public Interface {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~RefCounted() = default;

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace tov::posix
