// A file written under a temporary name beside the one it replaces, and put
// in its place only once it is whole: until then a file of that name stays
// as it was, and a file that is given up leaves nothing behind. Private to
// platform/posix.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "win32/base_types.h"

namespace tov::posix {

/// The storage error for a failing system call's errno ("the folder does not
/// exist", "the disk is full", ...).
HRESULT StorageErrorFromErrno(int error);

class FileReplacement {
 public:
  /// Opens a new temporary file in the folder of `path` (after following a
  /// symbolic link at `path`), with the permissions the file will have: those
  /// of the file it replaces, else those of a new file. Fails as creating the
  /// file would: a folder that does not exist, a name that is a folder, a
  /// file that may not be written.
  static HRESULT Open(const std::string& path, std::unique_ptr<FileReplacement>* out);

  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  /// Gives the file up unless it was committed.
  ~FileReplacement();

  /// The open temporary file.
  FILE* file() const { return file_; }

  /// Flushes the file to the device, closes it and puts it in place of the
  /// one it replaces. On failure the temporary file is removed and the one
  /// it was to replace is left as it was.
  HRESULT Commit();
  /// Closes and removes the temporary file.
  void Abandon();

 private:
  explicit FileReplacement(FILE* file) : file_(file) {}

  std::string target_;
  std::string temp_;
  FILE* file_;
};

}  // namespace tov::posix
