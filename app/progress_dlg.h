/// The progress window: the program's main window while the collection runs
/// on its worker thread. It shows the stage and the device being worked on,
/// moves a progress bar through the device passes, offers Skip during the
/// detail pass, and closes when the worker posts the end of the run.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "app/collection_run.h"
#include "app/progress_sink.h"
#include "framework/dialog.h"
#include "win32_api.h"

class CCmDevice;

class CProgressDlg : public CDialog, public IProgressSink {
 public:
  /// A window owned by hWndParent (none: null) whose worker thread runs
  /// pfnWorker with the window as its parameter.
  explicit CProgressDlg(HWND hWndParent, LPTHREAD_START_ROUTINE pfnWorker = CollectThreadProc);
  ~CProgressDlg() override;

  // IProgressSink, called on the worker thread. OnStage changes the window
  // before it returns; OnProgress leaves the bar and the item line to the
  // window's thread, which shows the latest step when it gets to it, so that
  // a pass never waits for the window.
  BOOL OnStage(int nStage) override;
  BOOL OnProgress(int nCode, ULONG_PTR value) override;

  /// The worker's end of the run: from now on IDOK ends the window. Posts
  /// WM_COMMAND with IDOK (IDCANCEL for a zero result), again while the
  /// queue has no room for it.
  void PostRunEnd(DWORD dwResult);

  /// The text of the item line for a device: empty for none, "Root" for the
  /// root of the tree, else its description or, without one, its friendly name.
  static std::string DeviceCaption(const CCmDevice* pDevice);

  /// Where a minimised window draws its icon: the icon centred in the client
  /// area, (client - icon + 1) / 2 in each direction, rounded toward zero.
  static POINT IconOrigin(const RECT& rcClient, int cxIcon, int cyIcon);

  struct HandleCloser {
    void operator()(HANDLE h) const { CloseHandle(h); }
  };

  HICON m_hIcon;
  /// The worker thread's handle, closed as soon as the thread runs.
  HANDLE m_hThread = nullptr;
  /// Manual reset, made unsignalled; set by Skip, never reset. Null when it
  /// could not be made: Skip then does nothing.
  std::unique_ptr<void, HandleCloser> m_hSkipEvent;
  /// Items counted since the range was last set: the bar's position.
  int m_nItem = 0;

 protected:
  BOOL OnInitDialog() override;
  /// Ends the window with IDOK once the worker has posted the end of the
  /// run. An IDOK before that (from the owner window, say) is ignored: the
  /// report is written when the window has ended, so the run must be over.
  void OnOK() override;
  /// Does nothing: neither Escape nor Close ends the window; only the
  /// worker's IDOK does.
  void OnCancel() override;
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnSysCommand(UINT nID, LPARAM lParam);
  void OnPaint();
  HICON OnQueryDragIcon() { return m_hIcon; }
  void OnSkip();
  /// Shows what the worker last reported of a pass.
  void OnShowProgress();

  /// What the bar and the item line are to show next.
  struct ProgressView {
    bool bRange = false;
    WORD wRangeHigh = 0;
    bool bPosition = false;
    int nPosition = 0;
    bool bItem = false;
    std::string strItem;
  };
  /// Posts the window's thread a request to show m_view, unless one is
  /// still waiting. m_mtxView must be held.
  void RequestShowProgress();

  LPTHREAD_START_ROUTINE m_pfnWorker;
  std::atomic<bool> m_bRunEnded{false};
  std::mutex m_mtxView;  // guards m_view and m_bShowRequested
  ProgressView m_view;
  bool m_bShowRequested = false;
  HWND m_hProgress = nullptr;  // control IDC_PROGRESS
  HWND m_hSkip = nullptr;      // control IDC_SKIP
};
