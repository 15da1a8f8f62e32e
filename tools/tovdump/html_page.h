/// The report viewer's pages: one self-contained HTML document each, with
/// its style, script and data inline (the page's sources are in page/), for
/// a report or for the difference of two. The data is written as it comes,
/// a stream or a category at a time, so a page of any size is printed
/// without holding it in memory.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/tovdump/json_writer.h"
#include "tools/tovdump/report_diff.h"
#include "tools/tovdump/report_reader.h"

namespace tovdump {

/// The page of one report.
class ReportPage {
 public:
  /// Writes the page up to its data.
  ReportPage(std::ostream& out, CodePage codePage, const std::string& strFile);
  ReportPage(const ReportPage&) = delete;
  ReportPage& operator=(const ReportPage&) = delete;

  /// The file could not be read as a report at all: the page says why.
  void FileError(const std::string& strError);
  void AddStream(const LoadedStream& stream);
  /// Writes the rest of the page.
  void Finish(const std::vector<std::string>& otherElements);

 private:
  std::ostream& m_out;
  JsonWriter m_json;
  bool m_bInStreams = false;
};

/// The page of the difference of two reports.
class DiffPage {
 public:
  DiffPage(std::ostream& out, CodePage codePage, const std::string& strBefore, const std::string& strAfter);
  DiffPage(const DiffPage&) = delete;
  DiffPage& operator=(const DiffPage&) = delete;

  void AddCategory(const CategoryDiff& diff, const std::vector<DiffItem>& before, const std::vector<DiffItem>& after);
  /// Writes the rest of the page; problems are the files' and streams'
  /// load failures, one line each.
  void Finish(const std::vector<std::string>& problems);

 private:
  std::ostream& m_out;
  JsonWriter m_json;
};

}  // namespace tovdump
