/*
 * Finds names in the pci.ids/usb.ids line format while reading as little of the file as it can.
 * Load scans the file once and notes the number and offset of each vendor and class line. It sorts
 * them so that FindHead can binary-search them, and it keeps the LineReader open. A lookup finds a
 * head, then NameAt reads the single line at its offset. Device and subclass lookups first gather
 * the entry offsets below a head into entries_, once per head.
 */
#include "platform/machine/live/live_hwdata.h"

#include <algorithm>
#include <string_view>


namespace tov::machine::live {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `digits` hexadecimal digits at `at` followed by a blank: their value, or -1.
long HexNumber(std::string_view line, size_t at, size_t digits) {
  // The blank after the digits must exist, so "8086" alone or "80861 x" gives -1 and no vendor.
  if (at + digits >= line.size() || line[at + digits] != ' ') return -1;
  long value = 0;
  for (size_t i = at; i < at + digits; ++i) {
    int d = HexDigit(line[i]);
    if (d < 0) return -1;
    // Each digit adds four bits: "1af4" gives 0x1af4; four digits stay within 0xFFFF.
    value = value << 4 | d;
  }
  return value;
}

// The name after the number on a line: from the first non-blank after `skip`
// characters to the end of the line.
std::string NameOnLine(std::string_view line, size_t skip) {
  size_t begin = line.find_first_not_of(' ', skip);
  size_t last = line.find_last_not_of(" \r");
  // A line holding only its number and blanks gives last < begin, so the name is empty.
  if (begin == std::string_view::npos || last == std::string_view::npos || last < begin) return {};
  return std::string(line.substr(begin, last - begin + 1));
}

}  // namespace

IdDatabase IdDatabase::Load(const LiveRoot& where, const std::string& path) {
  IdDatabase db;
  if (!db.file_.Open(where, path)) return db;
  // Vendors ("xxxx  name") and PCI classes ("C xx  name") begin unindented
  // lines; every other unindented line starts another list, which is skipped.
  db.file_.ForEachLine(0, [&db](std::string_view line, uint64_t at) {
    // Returning false ends the reading, so nothing from kMaxSize on is noted.
    if (at >= kMaxSize) return false;
    if (line.empty() || line[0] == '\t' || line[0] == '#') return true;
    long number = HexNumber(line, 0, 4);
    if (number >= 0) {
      db.vendors_.push_back(Head{static_cast<uint32_t>(number), at});
    } else if (line.compare(0, 2, "C ") == 0 && (number = HexNumber(line, 2, 2)) >= 0) {
      db.classes_.push_back(Head{static_cast<uint32_t>(number), at});
    }
    return true;
  });
  // A stable sort keeps duplicates in file order, so lower_bound in FindHead picks the earliest.
  auto by_number = [](const Head& a, const Head& b) { return a.number < b.number; };
  std::stable_sort(db.vendors_.begin(), db.vendors_.end(), by_number);
  std::stable_sort(db.classes_.begin(), db.classes_.end(), by_number);
  return db;
}

const IdDatabase::Head* IdDatabase::FindHead(const std::vector<Head>& heads, uint32_t number) {
  auto found = std::lower_bound(heads.begin(), heads.end(), number,
                                [](const Head& h, uint32_t n) { return h.number < n; });
  return found != heads.end() && found->number == number ? &*found : nullptr;
}

std::string IdDatabase::NameAt(uint64_t at, size_t skip) const {
  std::string name;
  file_.ForEachLine(at, [&](std::string_view line, uint64_t) {
    name = NameOnLine(line, skip);
    // Only the first line is wanted, so false stops the reader there.
    return false;
  });
  return name;
}

std::string IdDatabase::FindEntry(uint64_t at, uint32_t number, size_t digits) const {
  // An empty list is cached too, so a head without entries is scanned once.
  auto noted = entries_.find(at);
  if (noted == entries_.end()) {
    // The entries are the tab-indented lines after the head line, comments
    // between them allowed; subentries ("\t\t") are not entries.
    std::vector<Head> entries;
    bool head = true;
    file_.ForEachLine(at, [&](std::string_view line, uint64_t line_at) {
      // The first line given is the head line itself, at `at`.
      if (head || (!line.empty() && line[0] == '#')) {
        head = false;
        return line_at < kMaxSize;
      }
      // A blank line or the next unindented head ends this head's entries.
      if (line.empty() || line[0] != '\t' || line_at >= kMaxSize) return false;
      long entry = line.compare(0, 2, "\t\t") != 0 ? HexNumber(line, 1, digits) : -1;
      if (entry >= 0) entries.push_back(Head{static_cast<uint32_t>(entry), line_at});
      return true;
    });
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Head& a, const Head& b) { return a.number < b.number; });
    noted = entries_.emplace(at, std::move(entries)).first;
  }
  const Head* entry = FindHead(noted->second, number);
  // The skip is the tab plus the digits: "\t1000  name" with 4 digits starts looking at index 5.
  return entry ? NameAt(entry->at, 1 + digits) : std::string();
}

std::string IdDatabase::Vendor(uint16_t vendor) const {
  const Head* head = FindHead(vendors_, vendor);
  return head ? NameAt(head->at, 4) : std::string();
}

std::string IdDatabase::Device(uint16_t vendor, uint16_t device) const {
  const Head* head = FindHead(vendors_, vendor);
  return head ? FindEntry(head->at, device, 4) : std::string();
}

std::string IdDatabase::ClassName(uint32_t class_code) const {
  const Head* head = FindHead(classes_, class_code >> 16);
  if (head == nullptr) return {};
  // For class code 0x020000, the class is 0x02 and the subclass is 0x00; the programming interface
  // byte is ignored.
  std::string subclass = FindEntry(head->at, class_code >> 8 & 0xFF, 2);
  // When the subclass is unlisted, the name falls back to the class line's name.
  return subclass.empty() ? NameAt(head->at, 4) : subclass;
}

}  // namespace tov::machine::live
