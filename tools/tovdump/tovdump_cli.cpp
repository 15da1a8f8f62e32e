/*
 * Turns tovdump's arguments into Options, then a Run reads one or two reports through ReportReader
 * and writes them as JSON, a summary, an HTML page or a diff. Streams are loaded one at a time in
 * the order of ReportStreams. Every problem from opening or loading goes through Fail, which
 * prints it to err, keeps it for a page and sets the exit status to a load failure, while output
 * goes on for the other streams. Usage errors print the reason with kUsage and give kExitUsage.
 */
#include "tools/tovdump/tovdump_cli.h"

#include <memory>

#include "resources/version_text.h"
#include "tools/tovdump/export_cli.h"
#include "tools/tovdump/html_page.h"
#include "tools/tovdump/json_writer.h"
#include "tools/tovdump/report_diff.h"
#include "tools/tovdump/report_json.h"
#include "tools/tovdump/report_reader.h"
#include "tools/tovdump/summary.h"

namespace tovdump {

namespace {

constexpr char kUsage[] =
    "usage: tovdump [--json | --summary | --html] [--stream NAME] [--codepage CP] FILE\n"
    "       tovdump diff [--json | --text | --html] [--codepage CP] FILE_A FILE_B\n"
    "       tovdump export (--sqlite DB | --format=jsonl DIR) [--codepage CP] FILE...\n"
    "       tovdump --help | --version\n"
    "CP: 1252 (default), 28591, 65001\n";

enum class Mode { kJson, kSummary, kHtml, kDiffJson, kDiffText, kDiffHtml, kHelp, kVersion };

struct Options {
  Mode mode = Mode::kJson;
  CodePage codePage = CodePage::kWindows1252;
  const StreamSpec* pOnlyStream = nullptr;
  std::vector<std::string> files;
};

// False on a usage error, with the reason in strError.
bool ParseArgs(const std::vector<std::string>& args, Options& options, std::string& strError) {
  // A first word "diff" switches to the diff modes with text as the default, and options are then
  // read from the second word on.
  size_t i = 0;
  const bool bDiff = !args.empty() && args[0] == "diff";
  if (bDiff) {
    options.mode = Mode::kDiffText;
    i = 1;
  }
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool bHasValue = i + 1 < args.size();
    // Help and version end the parse at once, so later words are not checked: "tovdump --help
    // --bogus" prints the usage and succeeds.
    if (arg == "--help" || arg == "--version") {
      options.mode = arg == "--help" ? Mode::kHelp : Mode::kVersion;
      return true;
    }
    if (arg == "--json") {
      options.mode = bDiff ? Mode::kDiffJson : Mode::kJson;
    } else if (arg == "--summary" && !bDiff) {
      options.mode = Mode::kSummary;
    } else if (arg == "--html") {
      options.mode = bDiff ? Mode::kDiffHtml : Mode::kHtml;
    } else if (arg == "--text" && bDiff) {
      options.mode = Mode::kDiffText;
    } else if (arg == "--stream" && !bDiff && bHasValue) {
      // The ++i takes the name, and the loop's own ++i then steps past it.
      options.pOnlyStream = FindReportStream(args[++i]);
      if (options.pOnlyStream == nullptr) {
        strError = "no stream is called " + args[i];
        return false;
      }
    } else if (!TakeCommonArg(args, i, options.codePage, options.files, strError)) {
      return false;
    }
  }
  // The count is checked after every option is read: "tovdump diff a" fails with "diff takes two
  // files".
  if (options.files.size() != (bDiff ? 2u : 1u)) {
    strError = bDiff ? "diff takes two files" : "one report file is needed";
    return false;
  }
  return true;
}

class Run {
 public:
  Run(const Options& options, std::ostream& out, std::ostream& err)
      : m_options(options), m_host(options.codePage), m_out(out), m_err(err) {}

  int Dump() {
    const std::string& strFile = m_options.files[0];
    ReportReader reader(m_host);
    std::string strError;
    const bool bOpen = reader.Open(strFile, strError);
    // A failed Open is reported here, but the HTML page below is still written.
    if (!bOpen) Fail(strFile, strError);
    if (m_options.mode == Mode::kHtml) {
      // A page is printed even for a file that is no report: it says why.
      ReportPage page(m_out, m_options.codePage, strFile);
      if (bOpen) {
        ForEachStream(reader, strFile, [&page](const LoadedStream& stream) { page.AddStream(stream); });
      } else {
        page.FileError(strError);
      }
      page.Finish(reader.OtherElements());
      return m_status;
    }
    // The other modes write nothing to out for an unreadable file; the status is already a load
    // failure.
    if (!bOpen) return m_status;
    if (m_options.mode == Mode::kJson) {
      JsonWriter json(m_out, m_options.codePage);
      json.BeginObject();
      json.Key("file").String(strFile);
      json.Key("streams").BeginObject();
      ForEachStream(reader, strFile, [&json](const LoadedStream& stream) {
        json.Key(stream.pSpec->pszName);
        WriteStreamJson(json, stream);
      });
      json.EndObject();
      json.Key("other_elements").BeginArray();
      for (const std::string& name : reader.OtherElements()) json.String(name);
      json.EndArray();
      json.EndObject();
      json.Finish();
    } else {
      m_out << "file: " << strFile << "\n";
      ForEachStream(reader, strFile, [this](const LoadedStream& stream) {
        // A missing or failed stream gets its own line, and its summary is still written after it.
        if (stream.state != LoadedStream::kLoaded) {
          m_out << stream.pSpec->pszName << ": " << (stream.state == LoadedStream::kMissing ? "missing" : "failed")
                << "\n";
        }
        WriteStreamSummary(m_out, stream, m_options.codePage);
      });
    }
    return m_status;
  }

  int Diff() {
    ReportReader before(m_host), after(m_host);
    std::string strError;
    if (!before.Open(m_options.files[0], strError)) Fail(m_options.files[0], strError);
    if (!after.Open(m_options.files[1], strError)) Fail(m_options.files[1], strError);
    std::unique_ptr<DiffPage> pPage;
    if (m_options.mode == Mode::kDiffHtml) {
      pPage = std::make_unique<DiffPage>(m_out, m_options.codePage, m_options.files[0], m_options.files[1]);
    }
    // Both files were tried first, so both open errors are reported before giving up.
    if (m_status != kExitOk) {
      if (pPage) pPage->Finish(m_problems);  // a page that names the unreadable file
      return m_status;
    }
    std::vector<CategoryDiff> diffs;
    for (const StreamSpec& spec : ReportStreams()) {
      // One stream of each file at a time, so only two graphs are held.
      std::vector<DiffItem> itemsBefore = DiffItems(LoadReported(before, m_options.files[0], spec));
      std::vector<DiffItem> itemsAfter = DiffItems(LoadReported(after, m_options.files[1], spec));
      // The first two streams, matched by class, get fixed names; every other stream becomes
      // "events " followed by its name past the first six characters.
      std::string strCategory = spec.pClass == ReportStreams()[0].pClass   ? "devices"
                                : spec.pClass == ReportStreams()[1].pClass ? "services"
                                                                           : std::string("events ") + (spec.pszName + 6);
      diffs.push_back(CompareItems(strCategory, itemsBefore, itemsAfter));
      if (pPage) pPage->AddCategory(diffs.back(), itemsBefore, itemsAfter);
    }
    if (pPage) {
      pPage->Finish(m_problems);
    } else if (m_options.mode == Mode::kDiffJson) {
      WriteDiffJson(m_out, diffs, m_options.codePage);
    } else {
      WriteDiffText(m_out, diffs, m_options.codePage);
    }
    return m_status;
  }

 private:
  template <class Fn>
  void ForEachStream(ReportReader& reader, const std::string& strFile, Fn&& fn) {
    for (const StreamSpec& spec : ReportStreams()) {
      // The match is by address, so it relies on FindReportStream returning the element of
      // ReportStreams() itself.
      if (m_options.pOnlyStream != nullptr && m_options.pOnlyStream != &spec) continue;
      fn(LoadReported(reader, strFile, spec));
    }
  }

  LoadedStream LoadReported(ReportReader& reader, const std::string& strFile, const StreamSpec& spec) {
    LoadedStream stream = reader.Load(spec);
    // Any problem counts, also one on a loaded stream, such as bytes after its record, so such a
    // report still ends with a load failure.
    if (!stream.strProblem.empty()) Fail(strFile, stream.strProblem);
    return stream;
  }

  void Fail(const std::string& strFile, const std::string& strProblem) {
    m_err << "tovdump: " << strFile << ": " << strProblem << "\n";
    m_problems.push_back(strFile + ": " + strProblem);
    // The status only ever rises to a load failure; nothing sets it back.
    m_status = kExitLoadFailure;
  }

  const Options& m_options;
  ReaderHost m_host;
  std::ostream& m_out;
  std::ostream& m_err;
  int m_status = kExitOk;
  std::vector<std::string> m_problems;  // what Fail reported, for a page
};

}  // namespace

bool TakeCommonArg(const std::vector<std::string>& args, size_t& i, CodePage& codePage,
                   std::vector<std::string>& files, std::string& strError) {
  const std::string& arg = args[i];
  // A --codepage that is the last word has no value and falls to the next branch, which refuses it
  // as an unknown option.
  if (arg == "--codepage" && i + 1 < args.size()) {
    std::optional<CodePage> cp = ParseCodePage(args[++i]);
    if (!cp) {
      strError = "code page " + args[i] + " is not supported";
      return false;
    }
    codePage = *cp;
  } else if (arg.size() > 1 && arg[0] == '-') {
    strError = "unknown option " + arg;
    return false;
  } else {
    files.push_back(arg);
  }
  return true;
}

int RunTovdump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Export is handed its own words before ParseArgs, so its options are not refused here.
  if (!args.empty() && args[0] == "export") return RunExport({args.begin() + 1, args.end()}, out, err);
  Options options;
  std::string strError;
  if (!ParseArgs(args, options, strError)) {
    err << "tovdump: " << strError << "\n" << kUsage;
    return kExitUsage;
  }
  if (options.mode == Mode::kHelp) {
    out << kUsage;
    return kExitOk;
  }
  if (options.mode == Mode::kVersion) {
    out << "tovdump " << tov::kProductVersionText << "\n";
    return kExitOk;
  }
  Run run(options, out, err);
  const bool bDiff =
      options.mode == Mode::kDiffJson || options.mode == Mode::kDiffText || options.mode == Mode::kDiffHtml;
  // A diff mode can only have been set after a first word "diff", so this choice follows that
  // word.
  return bDiff ? run.Diff() : run.Dump();
}

}  // namespace tovdump
