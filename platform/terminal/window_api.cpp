// Window operations of the terminal surface. A message for a window of
// another thread waits in that thread's queue; the sender blocks until the
// window's loop has handled it, as the platform's sent messages do.
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/terminal/window_registry.h"

namespace {

using tov::terminal::QueuedMessage;
using tov::terminal::Window;
using tov::terminal::WindowRegistry;

}  // namespace

// On the window's own thread the message is handled at once; for another thread it is queued as a
// sent message and this call sleeps until that thread's loop answers it, filling `result` and then
// setting `done` under the lock. A message dropped with its dialog returns 0.
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  WindowRegistry& registry = WindowRegistry::Instance();
  std::unique_lock lock(registry.Lock());
  Window* window = registry.Find(hWnd);
  if (window == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Window procedures run without the lock and may call back into these functions, which take it;
  // the mutex is not recursive, so dispatching while still holding it would deadlock.
  if (window->thread == std::this_thread::get_id()) {
    lock.unlock();
    try {
      return tov::terminal::DispatchMessageTo(hWnd, Msg, wParam, lParam);
    } catch (const std::bad_alloc&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
  }
  // Both live on this stack frame; the answering thread writes them under the lock and stops
  // touching them once `done` is set, so they can go when this call returns.
  std::atomic<bool> done{false};
  LRESULT result = 0;
  try {
    // QueueOf may create the queue, and push_back may allocate, so either can throw; nothing has
    // been queued when they do.
    tov::terminal::ThreadQueue& queue = registry.QueueOf(window->thread);
    queue.messages.push_back(QueuedMessage{hWnd, Msg, wParam, lParam, true, &done, &result});
    queue.Wake();
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  // Sleeps until the window's thread has answered; a sender never spins, so
  // on a busy machine it leaves the processor to the thread it waits for.
  registry.SentDone().wait(lock, [&done] { return done.load(std::memory_order_acquire); });
  return result;
}

// Unlike SendMessageA, even a window of the calling thread gets the message through its queue, and
// the call returns without waiting for an answer.
BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  WindowRegistry& registry = WindowRegistry::Instance();
  std::lock_guard lock(registry.Lock());
  Window* window = registry.Find(hWnd);
  if (window == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  try {
    tov::terminal::ThreadQueue& queue = registry.QueueOf(window->thread);
    queue.messages.push_back(QueuedMessage{hWnd, Msg, wParam, lParam, false, nullptr, nullptr});
    queue.Wake();
  } catch (const std::bad_alloc&) {
    // The platform's queue, too, can be full: the post fails.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

// Returns the first control with the identifier in template order, so with duplicate identifiers
// the earlier one wins. A control's handle has no controls of its own and so gives
// ERROR_CONTROL_ID_NOT_FOUND.
HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
  WindowRegistry& registry = WindowRegistry::Instance();
  std::lock_guard lock(registry.Lock());
  Window* dialog = registry.Find(hDlg);
  if (dialog == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  for (HWND control : dialog->controls) {
    if (registry.Find(control)->id == nIDDlgItem) return control;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

BOOL SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
  HWND control = GetDlgItem(hDlg, nIDDlgItem);
  if (control == nullptr) return FALSE;
  return static_cast<BOOL>(SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)));
}

// A missing control still leaves an empty string in the buffer, so a caller that ignores the 0
// reads no stale text.
UINT GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
  HWND control = GetDlgItem(hDlg, nIDDlgItem);
  if (control == nullptr) {
    if (lpString != nullptr && cchMax > 0) lpString[0] = '\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(control, lpString, cchMax));
}

// The buffer is emptied before the message is sent, so a handle that is not found, and therefore
// makes SendMessageA return 0, leaves an empty string behind. The capacity travels as wParam of
// WM_GETTEXT.
int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
  if (lpString == nullptr || nMaxCount <= 0) return 0;
  lpString[0] = '\0';
  return static_cast<int>(SendMessageA(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount),
                                       reinterpret_cast<LPARAM>(lpString)));
}

HWND GetParent(HWND hWnd) {
  WindowRegistry& registry = WindowRegistry::Instance();
  std::lock_guard lock(registry.Lock());
  Window* window = registry.Find(hWnd);
  return window != nullptr ? window->parent : nullptr;
}

// Only the dialog class "#32770", or no class, can match. The search runs newest first: with two
// dialogs both captioned "Setup", the later one is returned, and a null name matches the newest
// dialog of any thread.
HWND FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) {
  if (lpClassName != nullptr && std::strcmp(lpClassName, "#32770") != 0) return nullptr;
  WindowRegistry& registry = WindowRegistry::Instance();
  std::lock_guard lock(registry.Lock());
  std::vector<Window*> dialogs = registry.AllDialogs();
  for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) {
    if (lpWindowName == nullptr || (*it)->text == lpWindowName) return (*it)->handle;
  }
  return nullptr;
}

BOOL IsWindow(HWND hWnd) {
  WindowRegistry& registry = WindowRegistry::Instance();
  std::lock_guard lock(registry.Lock());
  return registry.Find(hWnd) != nullptr;
}

// The change goes through a private message so that it is made on the window's own thread, as sent
// messages are.
BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
  return static_cast<BOOL>(SendMessageA(hWnd, tov::terminal::kEnableMessage, bEnable != FALSE, 0));
}

BOOL IsWindowEnabled(HWND hWnd) {
  WindowRegistry& registry = WindowRegistry::Instance();
  std::lock_guard lock(registry.Lock());
  Window* window = registry.Find(hWnd);
  return window != nullptr && window->enabled;
}

BOOL IsIconic(HWND) { return FALSE; }

// Only dialogs keep these two slots; the old value is returned, and on failure the last error
// tells an unknown handle from a wrong kind or index.
LONG_PTR SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  WindowRegistry& registry = WindowRegistry::Instance();
  std::lock_guard lock(registry.Lock());
  Window* window = registry.Find(hWnd);
  if (window == nullptr || window->kind != tov::terminal::WindowKind::kDialog ||
      (nIndex != DWLP_USER && nIndex != DWLP_MSGRESULT)) {
    SetLastError(window == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The reference binds to the chosen field, so the same read and write serve both indexes.
  LONG_PTR& slot = nIndex == DWLP_USER ? window->user_data : window->msg_result;
  LONG_PTR before = slot;
  slot = dwNewLong;
  return before;
}

LONG_PTR GetWindowLongPtrA(HWND hWnd, int nIndex) {
  WindowRegistry& registry = WindowRegistry::Instance();
  std::lock_guard lock(registry.Lock());
  Window* window = registry.Find(hWnd);
  if (window == nullptr || window->kind != tov::terminal::WindowKind::kDialog ||
      (nIndex != DWLP_USER && nIndex != DWLP_MSGRESULT)) {
    SetLastError(window == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return 0;
  }
  return nIndex == DWLP_USER ? window->user_data : window->msg_result;
}
