// Runs the progress window with a script of the test as its worker, and the
// reads a worker makes of the window's controls (sent messages, handled by
// the window's thread).
#pragma once

#include <functional>
#include <string>

#include "app/progress_dlg.h"

namespace tov::test {

/// Shows a progress window owned by `owner` whose worker thread runs
/// `script` and then posts the end of the run, as the collection does.
/// Returns DoModal's result.
INT_PTR RunProgressWindow(std::function<void(CProgressDlg&)> script, HWND owner = nullptr);

std::string ControlText(HWND dialog, int id);
bool ControlEnabled(HWND dialog, int id);
int BarPosition(HWND dialog);
int BarHigh(HWND dialog);

/// The newest dialog with this caption, waited for up to ten seconds; null
/// when none came.
HWND WaitForDialog(const char* caption);

/// Waits up to ten seconds for `shown` to hold; whether it did.
bool WaitUntil(const std::function<bool()>& shown);

/// Waits until the dialog's thread has handled the messages posted to the
/// dialog before the call: a bar position posted after them has reached the
/// bar. Moves the bar; false when it did not move within ten seconds.
bool WaitForPostedMessages(HWND dialog);

}  // namespace tov::test
