#include "tests/app/progress_window.h"

#include "framework/win_app.h"
#include "resources/resource.h"

namespace tov::test {

namespace {

std::function<void(CProgressDlg&)> g_script;

DWORD WINAPI RunScript(LPVOID pParam) {
  auto& dlg = *static_cast<CProgressDlg*>(pParam);
  g_script(dlg);
  dlg.PostRunEnd(1);
  return 0;
}

}  // namespace

INT_PTR RunProgressWindow(std::function<void(CProgressDlg&)> script, HWND owner) {
  g_script = std::move(script);
  // As in the program, the progress window is the application's main window,
  // which owns the About box.
  CWinApp app;
  CProgressDlg dlg(owner, RunScript);
  app.m_pMainWnd = &dlg;
  return dlg.DoModal();
}

std::string ControlText(HWND dialog, int id) {
  char text[512] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

bool ControlEnabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

int BarPosition(HWND dialog) {
  return static_cast<int>(SendMessageA(GetDlgItem(dialog, IDC_PROGRESS), PBM_GETPOS, 0, 0));
}

int BarHigh(HWND dialog) {
  return static_cast<int>(SendMessageA(GetDlgItem(dialog, IDC_PROGRESS), PBM_GETRANGE, FALSE, 0));
}

HWND WaitForDialog(const char* caption) {
  HWND found = nullptr;
  WaitUntil([&] { return (found = FindWindowA("#32770", caption)) != nullptr; });
  return found;
}

bool WaitUntil(const std::function<bool()>& shown) {
  for (int waited = 0; waited < 10000; waited += 5) {
    if (shown()) return true;
    Sleep(5);
  }
  return shown();
}

bool WaitForPostedMessages(HWND dialog) {
  // Posted messages of one thread are handled in the order they were posted.
  // The marker lies within the bar's range (from 0), which must not be empty.
  int high = BarHigh(dialog);
  int marker = BarPosition(dialog) == high ? 0 : high;
  PostMessageA(GetDlgItem(dialog, IDC_PROGRESS), PBM_SETPOS, static_cast<WPARAM>(marker), 0);
  return WaitUntil([&] { return BarPosition(dialog) == marker; });
}

}  // namespace tov::test
