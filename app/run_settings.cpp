/*
 * Fills the run's settings from the command line: each call first clears the report file name,
 * parent window and options, and sets them only when ParseCommandLine accepts the line, else shows
 * the usage box and returns FALSE.
 */
#include "app/run_settings.h"

#include <cstdlib>
#include <cstring>

#include "framework/win_app.h"
#include "resources/string_table.h"

char g_szReportFile[MAX_PATH];
HWND g_hwndParent;
DWORD g_dwOptions;

BOOL ParseOptions() {
  std::memset(g_szReportFile, 0, sizeof g_szReportFile);
  g_hwndParent = nullptr;
  g_dwOptions = 0;
  CommandLine line;
  if (!ParseCommandLine(__argc, __argv, line)) {
    AfxMessageBox(IDS_USAGE, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  // ParseCommandLine has checked that the name fits with its terminator.
  std::memcpy(g_szReportFile, line.strReportFile.c_str(), line.strReportFile.size() + 1);
  // The parent window number from the command line becomes a window handle; zero gives null, so
  // the progress window then has no owner.
  g_hwndParent = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(line.dwParentWindow));
  g_dwOptions = line.dwOptions;
  return TRUE;
}
