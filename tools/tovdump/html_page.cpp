/*
 * Writes one self-contained page in three parts: the fixed text before the data, written straight
 * to the stream; the data, as one JSON object built through a page-data JsonWriter on the same
 * stream; and the fixed text after it. Calls run in order: the constructor opens the object, then
 * streams or categories are added, then Finish closes the object and writes the tail. The report
 * page lists its streams in a "streams" object, and the diff page lists its categories in a
 * "categories" array.
 */
#include "tools/tovdump/html_page.h"

#include "tools/tovdump/page_data.h"
#include "tools/tovdump/page_template.h"

namespace tovdump {

namespace {

void WriteBeforeData(std::ostream& out) {
  const std::string_view before = PageBeforeData();
  out.write(before.data(), static_cast<std::streamsize>(before.size()));
}

void WriteStringList(JsonWriter& json, const char* pszKey, const std::vector<std::string>& list) {
  json.Key(pszKey).BeginArray();
  for (const std::string& item : list) json.String(item);
  json.EndArray();
}

void WriteAfterData(std::ostream& out, JsonWriter& json) {
  // The writer holds data in its own buffer, so it must be drained first; otherwise the page's
  // tail would reach the stream ahead of the last of the data.
  json.Finish();
  const std::string_view after = PageAfterData();
  out.write(after.data(), static_cast<std::streamsize>(after.size()));
  out.flush();
}

}  // namespace

ReportPage::ReportPage(std::ostream& out, CodePage codePage, const std::string& strFile)
    : m_out(out), m_json(out, codePage, JsonLayout::kPageData) {
  WriteBeforeData(m_out);
  m_json.BeginObject();
  m_json.Key("kind").String("report");
  m_json.Key("file").String(strFile);
  m_json.Key("codepage").Uint(static_cast<unsigned>(codePage));
}

void ReportPage::FileError(const std::string& strError) { m_json.Key("file_error").String(strError); }

void ReportPage::AddStream(const LoadedStream& stream) {
  // The "streams" object is opened on the first stream. Keys written before that point, such as
  // file_error, land at the top level of the page's object.
  if (!m_bInStreams) {
    m_json.Key("streams").BeginObject();
    m_bInStreams = true;
  }
  m_json.Key(stream.pSpec->pszName);
  WritePageStream(m_json, stream);
}

void ReportPage::Finish(const std::vector<std::string>& otherElements) {
  // With no stream added, an empty "streams" object is still written, so the page's data always
  // has that key.
  if (!m_bInStreams) m_json.Key("streams").BeginObject();
  m_json.EndObject();
  WriteStringList(m_json, "other_elements", otherElements);
  m_json.EndObject();
  WriteAfterData(m_out, m_json);
}

DiffPage::DiffPage(std::ostream& out, CodePage codePage, const std::string& strBefore, const std::string& strAfter)
    : m_out(out), m_json(out, codePage, JsonLayout::kPageData) {
  WriteBeforeData(m_out);
  m_json.BeginObject();
  m_json.Key("kind").String("diff");
  WriteStringList(m_json, "files", {strBefore, strAfter});
  m_json.Key("codepage").Uint(static_cast<unsigned>(codePage));
  m_json.Key("categories").BeginArray();
}

void DiffPage::AddCategory(const CategoryDiff& diff, const std::vector<DiffItem>& before,
                           const std::vector<DiffItem>& after) {
  WritePageDiffCategory(m_json, diff, before, after);
}

void DiffPage::Finish(const std::vector<std::string>& problems) {
  // Closes the "categories" array opened by the constructor, so Finish must come after the last
  // AddCategory.
  m_json.EndArray();
  WriteStringList(m_json, "problems", problems);
  m_json.EndObject();
  WriteAfterData(m_out, m_json);
}

}  // namespace tovdump
