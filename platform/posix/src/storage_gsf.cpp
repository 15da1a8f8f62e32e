/*
 * Holds the helpers that the compound-file reader and writer share: a once-only libgsf start,
 * translation of libgsf and GLib errors into storage codes, conversion of UTF-16 names to UTF-8,
 * and the IStorage interface ID that the reader's QueryInterface compares against.
 */
#include "platform/posix/src/storage_gsf.h"

#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <mutex>

#include "platform/posix/src/file_replacement.h"
#include "win32_api.h"

const IID IID_IStorage = {0x0000000B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace tov::posix {

void InitGsf() {
  static std::once_flag once;
  // call_once keeps two concurrent first opens from starting libgsf twice.
  std::call_once(once, [] { gsf_init(); });
}

HRESULT StorageErrorFromGError(const GError* error, HRESULT otherwise) {
  if (error == nullptr) return otherwise;
  if (error->domain == gsf_output_error_id()) {
    // libgsf output errors carry errno as their code; a code of 0 names no cause, so `otherwise`
    // is returned.
    return error->code != 0 ? StorageErrorFromErrno(error->code) : otherwise;
  }
  if (error->domain != G_FILE_ERROR) return otherwise;
  switch (error->code) {
    case G_FILE_ERROR_NOENT:
    case G_FILE_ERROR_NOTDIR:
      return STG_E_PATHNOTFOUND;
    case G_FILE_ERROR_ACCES:
    case G_FILE_ERROR_PERM:
    case G_FILE_ERROR_ROFS:
    case G_FILE_ERROR_ISDIR:
    case G_FILE_ERROR_TXTBSY:
      return STG_E_ACCESSDENIED;
    case G_FILE_ERROR_NOSPC:
      return STG_E_MEDIUMFULL;
    case G_FILE_ERROR_NOMEM:
      return STG_E_INSUFFICIENTMEMORY;
    case G_FILE_ERROR_NAMETOOLONG:
      return STG_E_INVALIDNAME;
    default:
      return otherwise;
  }
}

bool ToUtf8(const WCHAR* name, std::string& out) {
  if (name == nullptr) return false;
  // The first call only measures and counts the NUL: for a 2-character name n is 3, the buffer is
  // given 3 bytes, and it is then cut back to 2.
  int n = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return false;
  out.resize(static_cast<size_t>(n));
  WideCharToMultiByte(CP_UTF8, 0, name, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n - 1));
  return true;
}

}  // namespace tov::posix
