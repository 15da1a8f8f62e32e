// The named events of a hold (detail_hold.h), with the system's own API: this
// file is compiled with <windows.h>, apart from the machine model.
#include <windows.h>

#include "tests/wine/cfgmgr32/detail_hold.h"

namespace tov::wine_test {

void HoldCaller() {
  constexpr DWORD kLimitMs = 10 * 60 * 1000;
  HANDLE held = CreateEventA(nullptr, FALSE, FALSE, kHeldEvent);
  HANDLE go = CreateEventA(nullptr, FALSE, FALSE, kGoEvent);
  if (held != nullptr && go != nullptr) {
    SetEvent(held);
    WaitForSingleObject(go, kLimitMs);
  }
  if (held != nullptr) CloseHandle(held);
  if (go != nullptr) CloseHandle(go);
}

}  // namespace tov::wine_test
