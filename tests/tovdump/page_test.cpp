// The report pages as tovdump writes them: the data's JSON layout for a
// page, the one data block and the policy around it, the device rows (read
// back into every field of every device), and pages of files that fail.
// How the pages look and behave is tested in Chromium (browser/).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "hostile_files.h"
#include "page_samples.h"
#include "test_files.h"
#include "tools/tovdump/json_writer.h"
#include "tools/tovdump/record_fields.h"
#include "tools/tovdump/report_reader.h"

namespace tovdump::test {
namespace {

using nlohmann::json;

// Each case writes into a fresh writer in the page-data layout and must give exactly the expected
// text. 9007199254740991 is 2^53−1, the largest integer a double holds exactly, so it stays a
// number; one above it, a negative number past the same bound, or digits handed over as text, all
// come out as quoted strings.
TEST(PageDataLayoutTest, ValuesAreCompactAsciiAndExact) {
  const struct {
    const char* pszCase;
    CodePage cp;
    void (*write)(JsonWriter&);
    const char* pszExpected;
  } cases[] = {
      {"largest exact integer", CodePage::kWindows1252, [](JsonWriter& j) { j.Uint(9007199254740991u); },
       "9007199254740991"},
      {"beyond it, a string", CodePage::kWindows1252, [](JsonWriter& j) { j.Uint(9007199254740992u); },
       "\"9007199254740992\""},
      {"negative beyond it", CodePage::kWindows1252, [](JsonWriter& j) { j.Int(-9007199254740993); },
       "\"-9007199254740993\""},
      {"digits given as text", CodePage::kWindows1252, [](JsonWriter& j) { j.Number("18446744073709551615"); },
       "\"18446744073709551615\""},
      {"no text closes the script", CodePage::kWindows1252, [](JsonWriter& j) { j.Text("</script><!--"); },
       "\"\\u003c/script>\\u003c!--\""},
      {"non-ASCII escaped", CodePage::kWindows1252, [](JsonWriter& j) { j.Text("Caf\xe9 \x80"); },
       "\"Caf\\u00e9 \\u20ac\""},
      {"beyond the BMP as a pair", CodePage::kUtf8, [](JsonWriter& j) { j.Text("\xf0\x9f\x98\x80"); },
       "\"\\ud83d\\ude00\""},
      {"a byte that is not UTF-8", CodePage::kUtf8, [](JsonWriter& j) { j.Text("\xe9"); }, "\"\\udce9\""},
      {"no spaces", CodePage::kWindows1252,
       [](JsonWriter& j) {
         j.BeginObject();
         j.Key("a").Uint(1);
         j.Key("b").BeginArray();
         j.Bool(true);
         j.Null();
         j.EndArray();
         j.EndObject();
       },
       "{\"a\":1,\"b\":[true,null]}"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    {
      // The writer ends with the inner scope before out is read, so anything it emits on
      // destruction is part of the compared text.
      JsonWriter json(out, c.cp, JsonLayout::kPageData);
      c.write(json);
    }
    EXPECT_EQ(out.str(), c.pszExpected) << c.pszCase;
  }
}

// A page of tovdump's, cut into its parts.
struct Page {
  int nStatus;
  std::string strHtml;
  std::string strData;  // the text of the data block
  // strData parsed; json::parse throws on text that is not valid JSON, which fails the test.
  json data;
};

Page MakePage(const std::vector<std::string>& args) {
  RunResult r = RunCommand(args);
  Page page{r.nStatus, r.strOut, {}, {}};
  const std::string kOpen = "<script type=\"application/json\" id=\"report-data\">";
  const size_t nAt = r.strOut.find(kOpen);
  EXPECT_NE(nAt, std::string::npos);
  // The search restarts one byte past the first match, so a second opening tag anywhere after it
  // means two data blocks.
  EXPECT_EQ(r.strOut.find(kOpen, nAt + 1), std::string::npos) << "one data block";
  const size_t nFrom = nAt + kOpen.size();
  // The block runs to the first </script> after the opening tag. The writer escapes every '<' in
  // the data, so nothing inside the block can end it early.
  page.strData = r.strOut.substr(nFrom, r.strOut.find("</script>", nFrom) - nFrom);
  page.data = json::parse(page.strData);
  return page;
}

// Stores every stream of the report in a compound file at the scratch path for strName, and
// returns that path for the command line.
std::string WriteReport(const std::string& strName, SampleReport& report) {
  const std::string path = ScratchPath(strName);
  EXPECT_TRUE(WriteCompoundFile(path, StoreReport(report)));
  return path;
}

TEST(ReportPageTest, HostileTextsAreDataInOneBlockUnderAStrictPolicy) {
  auto report = MakeHostileReport();
  Page page = MakePage({"--html", WriteReport("page_hostile", *report)});
  EXPECT_EQ(page.nStatus, 0);
  // Not a single '<' may appear in the block, yet after parsing each text below comes back exactly
  // as it was written.
  EXPECT_EQ(page.strData.find('<'), std::string::npos);
  const json& texts = page.data["streams"]["DevMan"]["record"]["device_texts"];
  EXPECT_NE(std::find(texts.begin(), texts.end(), "<img src=x onerror=\"window.__pwned=1\">"), texts.end());
  const json& service = page.data["streams"]["Services"]["record"]["services"][0];
  EXPECT_EQ(service["description"], "</script><script>window.__pwned=2</script>");
  EXPECT_EQ(page.data["streams"]["DevMan"]["record"]["system_info"]["computer_name"], "<b>HOST</b>");

  const size_t nPolicy = page.strHtml.find("Content-Security-Policy");
  ASSERT_NE(nPolicy, std::string::npos);
  ASSERT_LT(nPolicy, page.strHtml.find("<script"));  // in force before any script
  // The policy runs from its name to the first '>' after it, the end of the tag that holds it, so
  // the checks below search only that tag.
  const std::string policy = page.strHtml.substr(nPolicy, page.strHtml.find('>', nPolicy) - nPolicy);
  // Everything is denied by default, scripts and styles are allowed only by hash, and no directive
  // may loosen this: no unsafe keyword, no web source, no wildcard, no data: URLs.
  for (const char* pszPart : {"default-src 'none'", "script-src 'sha256-", "style-src 'sha256-", "base-uri 'none'"}) {
    EXPECT_NE(policy.find(pszPart), std::string::npos) << pszPart;
  }
  for (const char* pszNot : {"unsafe", "http", "*", "data:"}) EXPECT_EQ(policy.find(pszNot), std::string::npos) << pszNot;
}

// The rows of a page's device tree, each field's value as the record gives it.
std::vector<std::vector<std::string>> ReadRows(const json& record) {
  std::vector<std::vector<std::string>> rows;
  // values carries each field over from one row to the next. A row lists only the fields it
  // changes, so the other fields keep the previous row's value.
  std::vector<std::string> values(record["device_keys"].size());
  for (const json& row : record["devices"]) {
    // Element 0 of a row is its parent's row index; element 1 is a flat list of pairs, each a
    // field index followed by a value.
    const json& changes = row[1];
    for (size_t i = 0; i + 1 < changes.size(); i += 2) {
      const size_t nField = changes[i];
      // device_keys[n] is [name, is text]. A text field's value is an index into the shared
      // device_texts; any other value is an unsigned number printed in decimal. Example: the pairs
      // [0, 5, 3, 12] set field 0 to device_texts[5] when field 0 is text, and field 3 to "12"
      // when field 3 is not.
      const bool bText = record["device_keys"][nField][1];
      values[nField] = bText ? record["device_texts"][changes[i + 1].get<size_t>()].get<std::string>()
                             : std::to_string(changes[i + 1].get<unsigned long long>());
    }
    rows.push_back(values);
  }
  return rows;
}

TEST(ReportPageTest, DeviceRowsHoldEveryFieldOfEveryDeviceInTreeOrder) {
  auto report = MakeWorkstationReport();
  Page page = MakePage({"--html", WriteReport("page_workstation", *report)});
  const json& record = page.data["streams"]["DevMan"]["record"];
  const std::vector<std::vector<std::string>> rows = ReadRows(record);
  // The tree as the reader loads it (which derives the PCI addresses).
  LoadedStream loaded = ReportReader::LoadBytes(ReportStreams()[0], StoreObject(report->devTree));
  ASSERT_TRUE(loaded.pObject);
  size_t nRow = 0;
  std::vector<size_t> rowAtDepth;
  // The walk is depth first and passes each device's depth, so a device's parent is the last
  // device seen one level up.
  ForEachDevice(static_cast<const CCmDevTree&>(*loaded.pObject).m_pRoot, [&](const CCmDevice& device, size_t nDepth) {
    ASSERT_LT(nRow, rows.size());
    const std::vector<FieldValue> fields = DeviceFields(device);
    ASSERT_EQ(fields.size(), rows[nRow].size());
    for (size_t i = 0; i < fields.size(); ++i) {
      EXPECT_EQ(record["device_keys"][i][0], fields[i].pszKey);
      EXPECT_EQ(rows[nRow][i], fields[i].strValue) << "row " << nRow << " " << fields[i].pszKey;
    }
    // Resizing drops entries for deeper levels left over from an earlier branch, so rowAtDepth[d]
    // is the latest row at depth d. Example: root is row 0; a bus at depth 1 is row 1; its child
    // at depth 2 is row 2 with parent 1; the next bus, row 3, gets parent 0.
    rowAtDepth.resize(nDepth + 1);
    rowAtDepth[nDepth] = nRow;
    EXPECT_EQ(record["devices"][nRow][0], nDepth == 0 ? -1 : static_cast<long long>(rowAtDepth[nDepth - 1]));
    ++nRow;
  });
  EXPECT_EQ(nRow, rows.size());
  EXPECT_EQ(rows.size(), 27u);
  // Resource descriptors come decoded, as in the JSON output.
  EXPECT_EQ(record["devices"][6][2][1]["res_des"][0]["data"]["alloc_base"], 0xFE8FF000u);
}

TEST(ReportPageTest, PagesOfFilesThatFailNameTheFailure) {
  // 1024 bytes of 'x' cannot be a compound file, yet the command still writes a page, naming the
  // failure in file_error and listing no streams.
  const std::string notReport = ScratchPath("page_not_a_report");
  WriteFileBytes(notReport, std::vector<BYTE>(1024, 'x'));
  Page unreadable = MakePage({"--html", notReport});
  EXPECT_EQ(unreadable.nStatus, 1);
  EXPECT_EQ(unreadable.data["file_error"], "not a compound file");
  EXPECT_EQ(unreadable.data["streams"], json::object());

  auto report = MakeWorkstationReport();
  std::vector<Stream> streams = StoreReport(*report);
  // Removing index 1 drops Services, so streams[2] is then EvLog_Norvan, which is cut to 100
  // bytes; its record runs out at byte 62.
  streams.erase(streams.begin() + 1);
  streams[2].second.resize(100);
  const std::string damaged = ScratchPath("page_damaged");
  ASSERT_TRUE(WriteCompoundFile(damaged, streams));
  Page page = MakePage({"--html", damaged});
  EXPECT_EQ(page.nStatus, 1);
  EXPECT_EQ(page.data["streams"]["Services"]["status"], "missing");
  EXPECT_EQ(page.data["streams"]["EvLog_Norvan"]["status"], "failed");
  EXPECT_EQ(page.data["streams"]["EvLog_Norvan"]["error"],
            "stream EvLog_Norvan, byte 62: Attempted to access EvLog_Norvan past its end.");
  EXPECT_EQ(page.data["streams"]["DevMan"]["status"], "loaded");

  // A diff of the damaged file against the non-report still writes a diff page; the file that
  // could not be read appears in problems, prefixed by its path.
  Page diff = MakePage({"diff", "--html", damaged, notReport});
  EXPECT_EQ(diff.nStatus, 1);
  EXPECT_EQ(diff.data["kind"], "diff");
  EXPECT_EQ(diff.data["problems"], json::array({notReport + ": not a compound file"}));
}

}  // namespace
}  // namespace tovdump::test
