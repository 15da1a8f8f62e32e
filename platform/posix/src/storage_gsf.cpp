#include "platform/posix/src/storage_gsf.h"

#include <gsf/gsf-utils.h>

#include <mutex>

#include "win32_api.h"

const IID IID_IStorage = {0x0000000B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace tov::posix {

void InitGsf() {
  static std::once_flag once;
  std::call_once(once, [] { gsf_init(); });
}

bool ToUtf8(const WCHAR* name, std::string& out) {
  if (name == nullptr) return false;
  int n = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return false;
  out.resize(static_cast<size_t>(n));
  WideCharToMultiByte(CP_UTF8, 0, name, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n - 1));
  return true;
}

}  // namespace tov::posix
