// The live source's event logs on a host without a journal: the text logs
// of tests/fixtures/live-textlog (made by its generate script), read on
// 5 January 2026 at noon, captured and rendered by the event log collector.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "eventlog/el_event.h"
#include "eventlog/el_event_log.h"
#include "eventlog/event_record.h"
#include "platform/machine/current_machine.h"
#include "platform/machine/live/live_source.h"
#include "tests/eventlog/eventlog_test_machine.h"
#include "tests/platform/scoped_time_zone.h"
#include "tests/platform/temp_tree.h"

namespace tov::test {
namespace {

using machine::Machine;
using machine::live::LiveRoot;

const std::string kTree = TOV_FIXTURES_DIR "/live-textlog";
// 2026-01-05 12:00:00 UTC; the text logs' times are in UTC.
constexpr int64_t kJanuary5 = 1767614400;

struct Expected {
  int64_t time;
  const char* source;
  DWORD event_id;
  WORD type;
  const char* category;
  const char* message;
};

class LiveTextLogs : public ::testing::Test {
 protected:
  void SetUp() override { m_.Now(kJanuary5); }

  void Load(const std::string& root) { machine::live::LoadLiveEventLogs(LiveRoot{root}, m_); }

  void Capture(CElEventLog& log, const char* name) {
    machine::ScopedMachine use(m_);
    log.m_strLogName = name;
    log.Collect(CTimeSpan(kWindow));
  }

  // The first events of the capture, newest first, against `expected`.
  static void CheckNewest(const CElEventLog& log, const std::vector<Expected>& expected) {
    const CElEvent* e = log.m_pFirst;
    for (const Expected& x : expected) {
      SCOPED_TRACE(x.message);
      ASSERT_NE(e, nullptr);
      EVENTLOGRECORD head = eventlog::RecordHead(e->m_pRecord);
      EXPECT_EQ(head.TimeGenerated, static_cast<DWORD>(x.time));
      EXPECT_EQ(head.TimeWritten, static_cast<DWORD>(x.time));
      EXPECT_EQ(head.EventID, x.event_id);
      EXPECT_EQ(head.EventType, x.type);
      std::string_view source = eventlog::RecordSourceName(e->m_pRecord).value_or("");
      EXPECT_EQ(source, x.source);
      EXPECT_STREQ(reinterpret_cast<const char*>(e->m_pRecord) + 56 + source.size() + 1, "debian12");
      EXPECT_EQ(head.UserSidLength, 0u);
      EXPECT_EQ(e->m_strCategory, x.category);
      EXPECT_EQ(e->m_strMessage, x.message);
      EXPECT_EQ(e->m_strUser, "");
      e = e->m_pNext;
    }
  }

  ScopedTimeZone utc_{"UTC0"};
  Machine m_;
};

// The general log has more than 200 lines in the window: the newest 200 of
// its lines, newest first, in every form it holds.
TEST_F(LiveTextLogs, SystemHoldsTheNewestLinesOfTheGeneralLog) {
  Load(kTree);
  CElEventLog log;
  Capture(log, "System");
  EXPECT_EQ(log.m_nCount, 200u);
  CheckNewest(log, {
      {kJanuary5 - 60, "kernel", 6, EVENTLOG_INFORMATION_TYPE, "", "[   12.345678] eth0: link up"},
      // RFC 5424 with its priority: user.err
      {kJanuary5 - 1800, "norvan", 3, EVENTLOG_ERROR_TYPE, "user", "scan failed"},
      // an RFC 3339 time one hour east of UTC
      {kJanuary5 - 7200, "norvan", 6, EVENTLOG_INFORMATION_TYPE, "", "scan started"},
      {kJanuary5 - 12 * 3600 + 249 * 120, "CRON", 6, EVENTLOG_INFORMATION_TYPE, "",
       "(root) CMD (job 249)"},
  });
  const CElEvent* last = log.m_pLast;
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->m_strMessage, "(root) CMD (job 53)");  // 253 lines, the newest 200
}

// The authentication log and the file it was rotated to: last December's
// line has last year's date, and the capture stops at the line older than
// ten days.
TEST_F(LiveTextLogs, SecurityHoldsTheAuthenticationLog) {
  Load(kTree);
  CElEventLog log;
  Capture(log, "Security");
  EXPECT_EQ(log.m_nCount, 3u);
  CheckNewest(log, {
      {kJanuary5 - 3 * 3600 + 300, "norvan", 6, EVENTLOG_INFORMATION_TYPE, "", "token checked"},
      {kJanuary5 - 3 * 3600, "sudo", 6, EVENTLOG_INFORMATION_TYPE, "",
       "   alice : TTY=pts/0 ; PWD=/home/alice ; USER=root ; COMMAND=/usr/bin/true"},
      {1767225000, "sshd", 6, EVENTLOG_INFORMATION_TYPE, "", "Accepted publickey for bob"},
  });
}

// The program's lines of both logs, merged by time.
TEST_F(LiveTextLogs, NorvanHoldsTheProgramsLinesOfBothLogs) {
  Load(kTree);
  CElEventLog log;
  Capture(log, "Norvan");
  EXPECT_EQ(log.m_nCount, 4u);
  CheckNewest(log, {
      {kJanuary5 - 1800, "norvan", 3, EVENTLOG_ERROR_TYPE, "user", "scan failed"},
      {kJanuary5 - 7200, "norvan", 6, EVENTLOG_INFORMATION_TYPE, "", "scan started"},
      {kJanuary5 - 3 * 3600 + 300, "norvan", 6, EVENTLOG_INFORMATION_TYPE, "", "token checked"},
      {1767225598, "norvan", 6, EVENTLOG_INFORMATION_TYPE, "", "year end check"},
  });
}

// A general log of another name, read from its end in pieces: lines that
// span two pieces, a line too long to be a syslog line (skipped), no line
// end after the last line, and lines that are no syslog lines.
TEST_F(LiveTextLogs, LongLogsAreReadFromTheirEnd) {
  std::string text = "not a syslog line\n\n";
  for (int i = 0; i < 3000; ++i) {
    int second = 10 * 60 + i;  // from 11:10:00
    char line[64];
    std::snprintf(line, sizeof line, "Jan  5 11:%02d:%02d h app: line %d\n", second / 60,
                  second % 60, i);
    text += line;
    if (i == 2950) text += "Jan  5 11:59:10 h app: " + std::string(100000, 'x') + "\n";
  }
  text.pop_back();
  test::TempTree tree;
  tree.File("/var/log/messages", text);
  Load(tree.Root());
  CElEventLog log;
  Capture(log, "System");
  ASSERT_EQ(log.m_nCount, 200u);
  EXPECT_EQ(log.m_pFirst->m_strMessage, "line 2999");
  EXPECT_EQ(eventlog::RecordHead(log.m_pFirst->m_pRecord).TimeGenerated,
            static_cast<DWORD>(kJanuary5 - 1));
  EXPECT_EQ(log.m_pLast->m_strMessage, "line 2800");
  for (const CElEvent* e = log.m_pFirst; e != nullptr; e = e->m_pNext) {
    EXPECT_EQ(e->m_strMessage.rfind("line ", 0), 0u) << e->m_strMessage.substr(0, 40);
  }
  CElEventLog security;
  Capture(security, "Security");
  EXPECT_EQ(security.m_nCount, 0u);
}

}  // namespace
}  // namespace tov::test
