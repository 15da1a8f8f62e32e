// A damaged report is still loaded: the streams that loaded give their
// rows, and every stream's row in `streams` says how it fared; a file that
// is no compound file at all gives its report row and five failed streams.
// Its problems are named on stderr and the status is 1, while the other
// files go on loading. A failing destination ends the run at once.
#include "tools/tovdump/export_cli.h"

#include <memory>
#include <stdexcept>

#include "tools/tovdump/fleet_sinks.h"
#include "tools/tovdump/tovdump_cli.h"

namespace tovdump {

namespace {

constexpr char kUsage[] =
    "usage: tovdump export (--sqlite DB | --format=jsonl DIR) [--codepage CP] FILE...\n"
    "CP: 1252 (default), 28591, 65001\n";

struct ExportOptions {
  bool bSqlite = false;
  std::string strTarget;
  CodePage codePage = CodePage::kWindows1252;
  std::vector<std::string> files;
};

bool ParseExportArgs(const std::vector<std::string>& args, ExportOptions& options, std::string& strError) {
  bool bFormat = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool bHasValue = i + 1 < args.size();
    if ((arg == "--sqlite" || arg == "--format=sqlite" || arg == "--format=jsonl") && bHasValue && !bFormat) {
      bFormat = true;
      options.bSqlite = arg != "--format=jsonl";
      options.strTarget = args[++i];
    } else if (!TakeCommonArg(args, i, options.codePage, options.files, strError)) {
      return false;
    }
  }
  if (!bFormat) {
    strError = "export needs --sqlite DB or --format=jsonl DIR";
  } else if (options.bSqlite && !SqliteFleetAvailable()) {
    strError = "this build of tovdump has no SQLite; export with --format=jsonl";
  } else if (options.files.empty()) {
    strError = "export needs at least one report file";
  } else {
    return true;
  }
  return false;
}

class Export {
 public:
  Export(CodePage codePage, FleetSink& sink, std::ostream& err)
      : m_sink(sink), m_rows(sink, codePage), m_host(codePage), m_err(err) {}

  // False when the destination failed.
  bool Load(const std::string& strFile) {
    ReportReader reader(m_host);
    std::string strError, strHash;
    const bool bOpened = reader.Open(strFile, strError, &strHash);
    if (strHash.empty()) {
      // Nothing of a file that cannot be read is known, not even its identity.
      Fail(strFile, strError);
      return true;
    }
    if (m_sink.Contains(strHash)) {
      ++m_nPresent;
      return true;
    }
    const int nFailedBefore = m_nFailures;
    m_rows.BeginReport(strHash, strFile);
    if (!bOpened) {
      Fail(strFile, strError);
      for (const StreamSpec& spec : ReportStreams()) m_rows.AddUnreadStream(spec, strError);
    } else {
      // One stream at a time, so only one object graph is held.
      for (const StreamSpec& spec : ReportStreams()) {
        LoadedStream stream = reader.Load(spec);
        if (!stream.strProblem.empty()) Fail(strFile, stream.strProblem);
        m_rows.AddStream(stream);
      }
    }
    const std::vector<std::string> others = bOpened ? reader.OtherElements() : std::vector<std::string>();
    if (!m_rows.EndReport(bOpened ? &others : nullptr)) return false;
    ++m_nLoaded;
    if (m_nFailures != nFailedBefore) ++m_nDamaged;
    return true;
  }

  void PrintCounts(std::ostream& out) const {
    out << "loaded " << m_nLoaded << (m_nLoaded == 1 ? " report" : " reports") << " (" << m_nDamaged
        << " damaged), " << m_nPresent << " already there\n";
  }

  int Status() const { return m_nFailures != 0 ? kExitLoadFailure : kExitOk; }

 private:
  void Fail(const std::string& strFile, const std::string& strProblem) {
    m_err << "tovdump: " << strFile << ": " << strProblem << "\n";
    ++m_nFailures;
  }

  FleetSink& m_sink;
  FleetRows m_rows;
  ReaderHost m_host;
  std::ostream& m_err;
  int m_nFailures = 0;
  int m_nLoaded = 0, m_nDamaged = 0, m_nPresent = 0;
};

}  // namespace

int RunExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ExportOptions options;
  std::string strError;
  if (!ParseExportArgs(args, options, strError)) {
    err << "tovdump: " << strError << "\n" << kUsage;
    return kExitUsage;
  }
  std::unique_ptr<FleetSink> pSink = options.bSqlite ? OpenSqliteFleet(options.strTarget, options.codePage, strError)
                                                     : OpenJsonLinesFleet(options.strTarget, options.codePage, strError);
  if (!pSink) {
    err << "tovdump: " << options.strTarget << ": " << strError << "\n";
    return kExitLoadFailure;
  }
  Export run(options.codePage, *pSink, err);
  try {
    for (const std::string& strFile : options.files) {
      if (!run.Load(strFile)) {
        err << "tovdump: " << options.strTarget << ": " << pSink->Error() << "\n";
        run.PrintCounts(out);
        return kExitLoadFailure;
      }
    }
  } catch (const std::logic_error& e) {
    // A field without a column: nothing of the report is stored.
    err << "tovdump: internal error: " << e.what() << "\n";
    return kExitLoadFailure;
  }
  run.PrintCounts(out);
  return run.Status();
}

}  // namespace tovdump
