/*
 * Builds a file tree for one test under a fresh folder made by mkdtemp and deletes that whole
 * folder on destruction. Each builder takes a path below the root, joined to it by plain string
 * concatenation, and returns the tree so calls can be chained. The builders that create something
 * first make any missing parent folders.
 */
#include "tests/platform/temp_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tov::test {

TempTree::TempTree() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tov-tree-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so root_ takes the filled-in name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
}

TempTree::~TempTree() {
  // Errors go into ignored, so the destructor never throws.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

TempTree& TempTree::File(const std::string& path, const std::string& text) {
  // The path should start with a separator: root_ + "a" would name a sibling of the root rather
  // than a file inside it.
  std::filesystem::path full = root_ + path;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream(full, std::ios::binary) << text;
  return *this;
}

TempTree& TempTree::Link(const std::string& path, const std::string& target) {
  std::filesystem::path full = root_ + path;
  std::filesystem::create_directories(full.parent_path());
  std::filesystem::create_symlink(target, full);
  return *this;
}

TempTree& TempTree::Folder(const std::string& path) {
  std::filesystem::create_directories(root_ + path);
  return *this;
}

TempTree& TempTree::Pipe(const std::string& path) {
  std::filesystem::path full = root_ + path;
  std::filesystem::create_directories(full.parent_path());
  if (mkfifo(full.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed: " + full.string());
  return *this;
}

TempTree& TempTree::Sparse(const std::string& path, uintmax_t size) {
  File(path, "");
  // resize_file extends the empty file with zeros without writing them.
  std::filesystem::resize_file(root_ + path, size);
  return *this;
}

TempTree& TempTree::WriteAt(const std::string& path, uintmax_t offset, const std::string& text) {
  // Opening with in and out together neither creates nor truncates, so the file must already
  // exist; if it does not, the write fails and this throws.
  std::fstream file(root_ + path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(offset));
  if (!file.write(text.data(), static_cast<std::streamsize>(text.size()))) {
    throw std::runtime_error("write failed: " + root_ + path);
  }
  return *this;
}

}  // namespace tov::test
