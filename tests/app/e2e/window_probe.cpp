// A helper the end-to-end tests run under Wine beside the program: it finds
// the program's windows by caption, prints them with their controls as JSON,
// sends them commands, and can be the owner window given with /hwnd.
//
//   window_probe show <caption> [<timeout ms>]   the newest dialog of that caption and its controls,
//                                                each with its place on the screen
//   window_probe post <caption> <message> <wParam>   posts a message to it
//   window_probe about                            holds the run once the progress window shows and
//                                                 prints the window; then, one line from stdin each:
//                                                 opens its About box as the window menu does and
//                                                 prints it, lets the run go on, closes the About box
//   window_probe detail <stage text> <position>...
//                                                 for each position, in turn: waits until the test
//                                                 Configuration Manager library holds the program in
//                                                 its detail pass (tests/wine/cfgmgr32/detail_hold.h)
//                                                 and the progress window shows that stage with its
//                                                 bar at the position, and prints the window; then
//                                                 reads a line from stdin, "go on" or "clicked" (the
//                                                 test clicked Skip: waits until the window took the
//                                                 click), and lets the program go on
//   window_probe host                             makes a window, prints its handle, and
//                                                 serves it until stdin closes
//
// Commands that wait say "waiting" on stderr once they look for windows.
#include <windows.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/wine/cfgmgr32/detail_hold.h"

namespace {

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// A window's text in UTF-8, so that the JSON printed is UTF-8 whatever the
// system's ANSI code page (device names of the fixtures are not all ASCII).
std::string TextOf(HWND hwnd) {
  wchar_t text[2048] = {};
  SendMessageTimeoutW(hwnd, WM_GETTEXT, sizeof text / sizeof text[0], reinterpret_cast<LPARAM>(text),
                      SMTO_BLOCK, 5000, nullptr);
  char utf8[3 * 2048] = {};
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
  return utf8;
}

std::string ClassOf(HWND hwnd) {
  char name[256] = {};
  GetClassNameA(hwnd, name, sizeof name);
  return name;
}

HWND WaitFor(const char* caption, DWORD timeout) {
  std::fprintf(stderr, "waiting\n");
  std::fflush(stderr);
  for (DWORD waited = 0;; waited += 5) {
    HWND found = FindWindowA("#32770", caption);
    if (found != nullptr || waited >= timeout) return found;
    Sleep(5);
  }
}

// A progress bar's position.
DWORD_PTR BarPosition(HWND bar) {
  DWORD_PTR pos = 0;
  SendMessageTimeoutA(bar, PBM_GETPOS, 0, 0, SMTO_BLOCK, 5000, &pos);
  return pos;
}

// The window that has the keyboard focus in `window`'s thread, or null.
HWND FocusOf(HWND window) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus : nullptr;
}

// Appends one control, as JSON, to the list at `param`: with its place on the
// screen, and for a progress bar its position and range.
BOOL CALLBACK AddControl(HWND hwnd, LPARAM param) {
  std::string& list = *reinterpret_cast<std::string*>(param);
  RECT rc = {};
  GetWindowRect(hwnd, &rc);
  char line[256];
  std::snprintf(line, sizeof line,
                "{\"id\": %d, \"style\": %lu, \"enabled\": %s, \"rect\": [%ld, %ld, %ld, %ld], ",
                GetDlgCtrlID(hwnd), static_cast<unsigned long>(GetWindowLongA(hwnd, GWL_STYLE)),
                IsWindowEnabled(hwnd) ? "true" : "false", rc.left, rc.top, rc.right, rc.bottom);
  if (!list.empty()) list += ", ";
  list += line;
  std::string window_class = ClassOf(hwnd);
  if (lstrcmpiA(window_class.c_str(), PROGRESS_CLASSA) == 0) {
    DWORD_PTR pos = BarPosition(hwnd), high = 0;
    SendMessageTimeoutA(hwnd, PBM_GETRANGE, FALSE, 0, SMTO_BLOCK, 5000, &high);
    std::snprintf(line, sizeof line, "\"pos\": %llu, \"high\": %llu, ", static_cast<unsigned long long>(pos),
                  static_cast<unsigned long long>(high));
    list += line;
  }
  list += "\"class\": " + Quote(window_class) + ", \"text\": " + Quote(TextOf(hwnd)) + "}";
  return TRUE;
}

// The dialog with its controls, as JSON.
std::string Describe(HWND dialog) {
  RECT rc = {};
  GetWindowRect(dialog, &rc);
  char head[512];
  std::snprintf(head, sizeof head,
                "{\"handle\": %llu, \"owner\": %llu, \"style\": %lu, \"exStyle\": %lu, "
                "\"rect\": [%ld, %ld, %ld, %ld], ",
                static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(dialog)),
                static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(GetWindow(dialog, GW_OWNER))),
                static_cast<unsigned long>(GetWindowLongA(dialog, GWL_STYLE)),
                static_cast<unsigned long>(GetWindowLongA(dialog, GWL_EXSTYLE)), rc.left, rc.top,
                rc.right, rc.bottom);
  std::string out = head;
  out += "\"caption\": " + Quote(TextOf(dialog)) + ", \"controls\": [";
  std::string controls;
  EnumChildWindows(dialog, AddControl, reinterpret_cast<LPARAM>(&controls));
  return out + controls + "]}";
}

int Show(const char* caption, DWORD timeout) {
  HWND dialog = WaitFor(caption, timeout);
  if (dialog == nullptr) {
    std::fprintf(stderr, "window_probe: no dialog \"%s\"\n", caption);
    return 1;
  }
  std::printf("%s\n", Describe(dialog).c_str());
  return 0;
}

// The threads of the progress window's process other than the window's
// own: the collection's worker among them. Holding them keeps the run going
// for as long as the test needs: a run on Wine lasts well under a second.
class RunHold {
 public:
  explicit RunHold(HWND window) {
    DWORD pid = 0;
    window_thread_ = GetWindowThreadProcessId(window, &pid);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
      if (entry.th32OwnerProcessID != pid || entry.th32ThreadID == window_thread_) continue;
      HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
      if (thread != nullptr) threads_.push_back(thread);
    }
    CloseHandle(snapshot);
  }
  ~RunHold() {
    for (HANDLE thread : threads_) CloseHandle(thread);
  }

  // Suspends the threads while the window still answers; a suspension that
  // caught a thread holding something the window needs is undone and tried
  // again a moment later.
  bool Hold(HWND window) {
    for (int attempt = 0; attempt < 50; ++attempt) {
      for (HANDLE thread : threads_) SuspendThread(thread);
      DWORD_PTR answer = 0;
      if (SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_BLOCK, 1000, &answer) != 0) return true;
      Release();
      Sleep(10);
    }
    return false;
  }
  void Release() {
    for (HANDLE thread : threads_) ResumeThread(thread);
  }

 private:
  DWORD window_thread_ = 0;
  std::vector<HANDLE> threads_;
};

// Holds the run once the progress window shows and describes the window;
// on a line from stdin opens its About box as the window menu does and
// describes it; on the next line lets the run go on; on the last closes the
// About box.
int About() {
  HWND progress = WaitFor("tov", 120000);
  for (int waited = 0; progress != nullptr && !IsWindowVisible(progress) && waited < 20000; waited += 1) {
    Sleep(1);
  }
  if (progress == nullptr || !IsWindowVisible(progress)) {
    std::fprintf(stderr, "window_probe: no progress window\n");
    return 1;
  }
  RunHold hold(progress);
  if (!hold.Hold(progress) || !IsWindowVisible(progress)) {
    std::fprintf(stderr, "window_probe: the run could not be held while it went on\n");
    return 3;
  }
  std::printf("%s\n", Describe(progress).c_str());
  std::fflush(stdout);
  char line[64];
  std::fgets(line, sizeof line, stdin);
  PostMessageA(progress, WM_SYSCOMMAND, 0x0010, 0);
  HWND about = nullptr;
  for (int waited = 0; waited < 20000; waited += 5) {
    about = FindWindowA("#32770", "About Zeltrack");
    if (about != nullptr && IsWindowVisible(about)) break;
    Sleep(5);
  }
  if (about == nullptr) {
    hold.Release();
    std::fprintf(stderr, "window_probe: no About box\n");
    return 1;
  }
  // The box opens over its owner; below it, a picture shows both.
  RECT rc = {};
  GetWindowRect(progress, &rc);
  SetWindowPos(about, nullptr, rc.left, rc.bottom + 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  std::printf("%s\n", Describe(about).c_str());
  std::fflush(stdout);
  std::fgets(line, sizeof line, stdin);
  hold.Release();
  std::fgets(line, sizeof line, stdin);
  PostMessageA(about, WM_COMMAND, IDOK, 0);
  return 0;
}

// Waits until the window's thread has taken a click on `button`: the button
// has the focus it takes on the press and no longer captures the mouse, as
// after the release. The message sent then is answered only once the
// release, and with it the button's notification, has been handled.
bool WaitForClick(HWND window, HWND button) {
  DWORD thread = GetWindowThreadProcessId(window, nullptr);
  for (int waited = 0; waited < 120000; waited += 5) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (GetGUIThreadInfo(thread, &info) && info.hwndFocus == button && info.hwndCapture == nullptr) {
      DWORD_PTR answer = 0;
      return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &answer) != 0;
    }
    Sleep(5);
  }
  return false;
}

// Waits until the progress window shows `stage` with an item and its bar at
// `position`, then has it paint what it shows; false when the window went
// first or never showed it. The program is held, so what the window shows
// comes to rest.
bool WaitForDetail(HWND progress, const std::string& stage, DWORD_PTR position) {
  for (int waited = 0; waited < 120000 && IsWindow(progress); waited += 5) {
    if (TextOf(GetDlgItem(progress, 1001)) == stage && !TextOf(GetDlgItem(progress, 1002)).empty() &&
        BarPosition(GetDlgItem(progress, 1000)) == position) {
      RedrawWindow(progress, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      DWORD_PTR answer = 0;
      return SendMessageTimeoutA(progress, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &answer) != 0;
    }
    Sleep(5);
  }
  return false;
}

int Detail(const std::string& stage, const std::vector<DWORD_PTR>& positions) {
  HANDLE held = CreateEventA(nullptr, FALSE, FALSE, tov::wine_test::kHeldEvent);
  HANDLE go = CreateEventA(nullptr, FALSE, FALSE, tov::wine_test::kGoEvent);
  if (held == nullptr || go == nullptr) return 1;
  std::fprintf(stderr, "waiting\n");
  std::fflush(stderr);
  for (DWORD_PTR position : positions) {
    if (WaitForSingleObject(held, 10 * 60 * 1000) != WAIT_OBJECT_0) {
      std::fprintf(stderr, "window_probe: the program was not held at position %llu\n",
                   static_cast<unsigned long long>(position));
      return 1;
    }
    HWND progress = FindWindowA("#32770", "tov");
    if (progress == nullptr || !WaitForDetail(progress, stage, position)) {
      SetEvent(go);
      std::fprintf(stderr, "window_probe: the progress window does not show position %llu\n",
                   static_cast<unsigned long long>(position));
      return 1;
    }
    HWND skip = GetDlgItem(progress, 1003);
    if (FocusOf(progress) == skip) {
      SetEvent(go);
      std::fprintf(stderr, "window_probe: Skip has the focus before any click\n");
      return 1;
    }
    std::printf("%s\n", Describe(progress).c_str());
    std::fflush(stdout);
    char line[64] = {};
    if (std::fgets(line, sizeof line, stdin) == nullptr) line[0] = '\0';
    bool taken = std::string(line).rfind("clicked", 0) != 0 || WaitForClick(progress, skip);
    SetEvent(go);
    if (!taken) {
      std::fprintf(stderr, "window_probe: the click on Skip was not taken\n");
      return 1;
    }
  }
  return 0;
}

int Post(const char* caption, UINT message, WPARAM wParam) {
  HWND dialog = WaitFor(caption, 10000);
  if (dialog == nullptr || !PostMessageA(dialog, message, wParam, 0)) {
    std::fprintf(stderr, "window_probe: cannot post to \"%s\"\n", caption);
    return 1;
  }
  return 0;
}

int Host() {
  HWND owner = CreateWindowExA(0, "STATIC", "tov test owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                               0, 300, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (owner == nullptr) return 1;
  std::printf("%llx\n", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(owner)));
  std::fflush(stdout);
  // The window must answer (a modal dialog it owns disables it); it lives
  // until the test closes our stdin.
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread reader([done] {
    char buffer[64];
    while (std::fgets(buffer, sizeof buffer, stdin) != nullptr) {
    }
    SetEvent(done);
  });
  while (MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  reader.join();
  DestroyWindow(owner);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "show" && argc >= 3) {
    return Show(argv[2], argc > 3 ? static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10)) : 10000);
  }
  if (command == "post" && argc == 5) {
    return Post(argv[2], static_cast<UINT>(std::strtoul(argv[3], nullptr, 0)),
                static_cast<WPARAM>(std::strtoul(argv[4], nullptr, 0)));
  }
  if (command == "about") return About();
  if (command == "detail" && argc >= 4) {
    std::vector<DWORD_PTR> positions;
    for (int i = 3; i < argc; ++i) positions.push_back(std::strtoul(argv[i], nullptr, 10));
    return Detail(argv[2], positions);
  }
  if (command == "host") return Host();
  std::fprintf(stderr, "usage: window_probe show <caption> [<ms>] | post <caption> <msg> <wParam> | about | "
                       "detail <stage text> <position>... | host\n");
  return 2;
}
