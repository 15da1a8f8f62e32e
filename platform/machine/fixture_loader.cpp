#include "platform/machine/fixture_loader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/machine/fixture_sections.h"

namespace tov::machine {

namespace {

struct Section {
  const char* name;
  void (*parse)(const FixtureNode&, Machine&);
};

// In this order: "computer" first, since its code page applies to every text.
const Section kSections[] = {
    {"computer", ParseComputerSection},     {"environment", ParseEnvironmentSection},
    {"registry", ParseRegistrySection},     {"files", ParseFilesSection},
    {"libraries", ParseLibrariesSection},
    {"eventLogs", ParseEventLogsSection},   {"accounts", ParseAccountsSection},
    {"services", ParseServicesSection},
    {"devices", ParseDevicesSection},
    {"system", ParseSystemSection},
};

void ParseRoot(const nlohmann::ordered_json& json, Machine& machine) {
  FixtureNode root(json, 1252);
  if (!json.is_object()) root.Fail(std::string("expected an object, found ") + json.type_name());
  for (const auto& item : json.items()) {
    bool known = false;
    for (const Section& s : kSections) known = known || item.key() == s.name;
    if (!known) root.Find(item.key())->Fail("unknown section");
  }
  FixtureNode texts(json, FixtureCodePage(root));
  for (const Section& s : kSections) {
    if (auto section = texts.Find(s.name)) s.parse(*section, machine);
  }
}

// nlohmann's messages start with an "[json.exception...] " tag.
std::string Untagged(const std::string& what) {
  size_t cut = what.find("] ");
  return cut == std::string::npos ? what : what.substr(cut + 2);
}

// A message is one line of at most about this many bytes; a longer one (a
// place thousands of levels deep, a long text quoted) keeps its beginning and
// its end, where the file, the section and the fault are named.
constexpr size_t kMaxMessage = 4096;
constexpr size_t kMessageHead = 1024;

// `message` as such a line. The document's own names and texts are quoted in
// messages, so its control characters (a line break, a terminal's escape) are
// written as \xNN.
std::string OneLine(const std::string& message) {
  std::string line;
  for (char c : message) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      line += escaped;
    } else {
      line += c;
    }
  }
  if (line.size() <= kMaxMessage) return line;
  auto sequence_start = [&line](size_t at) {  // never inside a UTF-8 sequence
    while (at > 0 && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) --at;
    return at;
  };
  size_t head = sequence_start(kMessageHead);
  size_t tail = sequence_start(line.size() - (kMaxMessage - kMessageHead));
  return line.substr(0, head) + " ... " + line.substr(tail);
}

}  // namespace

bool ParseMachineFixture(std::string_view text, std::string_view source_name, Machine& machine,
                         std::string* error) {
  std::string prefix = std::string(source_name) + ": ";
  try {
    auto json = nlohmann::ordered_json::parse(text.begin(), text.end());
    ParseRoot(json, machine);
    return true;
  } catch (const nlohmann::ordered_json::parse_error& e) {
    *error = OneLine(prefix + "malformed JSON: " + Untagged(e.what()));
  } catch (const FixtureError& e) {
    *error = OneLine(prefix + (e.Path().empty() ? std::string("(top level)") : e.Path()) + ": " +
                     e.what());
  } catch (const nlohmann::ordered_json::exception& e) {
    // The section parsers check every value before reading it; this is a net.
    *error = OneLine(prefix + Untagged(e.what()));
  }
  return false;
}

bool LoadMachineFixture(const std::string& path, Machine& machine, std::string* error) {
  // A folder or a pipe is refused before it is opened: opening a pipe would
  // wait for a writer.
  std::error_code status_error;
  std::filesystem::file_status status = std::filesystem::status(path, status_error);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    *error = path + ": the machine fixture is not a file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot open the machine fixture: " + std::strerror(errno);
    return false;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    *error = path + ": cannot read the machine fixture";
    return false;
  }
  return ParseMachineFixture(text, path, machine, error);
}

}  // namespace tov::machine
