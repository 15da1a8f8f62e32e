/// A folder tree made for one test below a fresh temporary folder and
/// removed with it: files with their text, symbolic links, and the things a
/// reader may meet where it expects a file (folders, pipes, sparse files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tov::test {

/// The bytes of a literal, NULs included, without its terminating NUL: the
/// text of a binary file.
template <size_t N>
std::string LiteralBytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& Root() const { return root_; }
  /// Writes `text` to `path` (absolute, below the root), making its folders.
  TempTree& File(const std::string& path, const std::string& text);
  /// Makes `path` a symbolic link to `target`, written as given.
  TempTree& Link(const std::string& path, const std::string& target);
  /// Makes `path` an empty folder.
  TempTree& Folder(const std::string& path);
  /// Makes `path` a named pipe, which no one writes.
  TempTree& Pipe(const std::string& path);
  /// Makes `path` a file of `size` zero bytes that takes no room on the disk.
  TempTree& Sparse(const std::string& path, uintmax_t size);
  /// Writes `text` into the file `path` at `offset`, leaving the rest of it
  /// as it is (the file grows where `text` ends past its end).
  TempTree& WriteAt(const std::string& path, uintmax_t offset, const std::string& text);

 private:
  std::string root_;
};

}  // namespace tov::test
