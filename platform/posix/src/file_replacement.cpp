#include "platform/posix/src/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>

#include "win32/storage.h"

namespace tov::posix {

namespace {

// The file a name stands for: the target of a symbolic link is replaced, not
// the link. A name that names nothing yet stands for itself.
bool ResolveTarget(const std::string& path, std::string* target, int* error) {
  // Held so that it is freed when copying it into `target` runs out of memory.
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  if (real != nullptr) {
    *target = real.get();
    return true;
  }
  if (errno != ENOENT) {
    *error = errno;
    return false;
  }
  *target = path;
  return true;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t CurrentUmask() {
  // Only the main thread makes files while a report is written, so reading
  // the mask by setting it back at once races with nothing.
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

HRESULT StorageErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
      return STG_E_ACCESSDENIED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return STG_E_MEDIUMFULL;
    case ENOMEM:
      return STG_E_INSUFFICIENTMEMORY;
    case ENAMETOOLONG:
      return STG_E_INVALIDNAME;
    default:
      return STG_E_WRITEFAULT;
  }
}

HRESULT FileReplacement::Open(const std::string& path, std::unique_ptr<FileReplacement>* out) {
  out->reset();
  std::string target;
  std::string temp;
  struct stat st = {};
  bool replacing = false;
  try {
    int error = 0;
    if (!ResolveTarget(path, &target, &error)) return StorageErrorFromErrno(error);
    if (stat(target.c_str(), &st) == 0) {
      // As on the platform, a folder or anything else that is not a file
      // cannot be replaced by one, nor can a file that may not be written.
      if (!S_ISREG(st.st_mode)) return STG_E_ACCESSDENIED;
      if (access(target.c_str(), W_OK) != 0) return StorageErrorFromErrno(errno);
      replacing = true;
    }
    temp = FolderOf(target) + "/.tov-save-XXXXXX";
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
  int fd = mkstemp(temp.data());
  if (fd < 0) return StorageErrorFromErrno(errno);
  if (replacing) {
    // A privileged process gives the file its owner back; for any other
    // the new file is its own, as a file it writes anew would be.
    int ignored = fchown(fd, st.st_uid, st.st_gid);
    (void)ignored;
    fchmod(fd, st.st_mode & 07777);
  } else {
    fchmod(fd, 0666 & ~CurrentUmask());
  }
  FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    close(fd);
    unlink(temp.c_str());
    return STG_E_INSUFFICIENTMEMORY;
  }
  FileReplacement* made = new (std::nothrow) FileReplacement(file);
  if (made == nullptr) {
    std::fclose(file);
    unlink(temp.c_str());
    return STG_E_INSUFFICIENTMEMORY;
  }
  made->target_ = std::move(target);
  made->temp_ = std::move(temp);
  out->reset(made);
  return S_OK;
}

FileReplacement::~FileReplacement() { Abandon(); }

HRESULT FileReplacement::Commit() {
  if (file_ == nullptr) return STG_E_REVERTED;
  if (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0) {
    int error = errno;
    Abandon();
    return StorageErrorFromErrno(error);
  }
  FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0 || rename(temp_.c_str(), target_.c_str()) != 0) {
    int error = errno;
    Abandon();
    return StorageErrorFromErrno(error);
  }
  temp_.clear();
  return S_OK;
}

void FileReplacement::Abandon() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace tov::posix
