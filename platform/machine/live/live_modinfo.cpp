#include "platform/machine/live/live_modinfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>

#include "platform/machine/live/live_files.h"

namespace tov::machine::live {

namespace {

// The most read of a section: a module's fields are a few kilobytes (those
// of a driver of many devices some hundreds), its section names less.
constexpr uint64_t kMostSectionBytes = 4u << 20;
constexpr uint32_t kNoBits = 8;  // a section that takes no room in the file
constexpr uint16_t kExtendedIndex = 0xFFFF;

// An open module file, read only at offsets inside it.
class ElfFile {
 public:
  explicit ElfFile(int fd) : fd_(fd) {
    struct stat st;
    if (fd_ >= 0 && fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) size_ = static_cast<uint64_t>(st.st_size);
  }
  ~ElfFile() {
    if (fd_ >= 0) close(fd_);
  }
  ElfFile(const ElfFile&) = delete;
  ElfFile& operator=(const ElfFile&) = delete;

  // `length` bytes at `offset`, when they lie inside the file.
  std::optional<std::string> Read(uint64_t offset, uint64_t length) const {
    if (offset > size_ || length > size_ - offset || length > kMostSectionBytes) return std::nullopt;
    std::string bytes(length, '\0');
    for (uint64_t done = 0; done < length;) {
      ssize_t n = pread(fd_, bytes.data() + done, length - done, static_cast<off_t>(offset + done));
      if (n <= 0) return std::nullopt;
      done += static_cast<uint64_t>(n);
    }
    return bytes;
  }

 private:
  int fd_;
  uint64_t size_ = 0;
};

// Reads numbers of one byte order out of a piece of the file.
struct Numbers {
  bool big_endian;

  uint64_t At(std::string_view bytes, size_t offset, size_t width) const {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) {
      uint64_t byte = static_cast<uint8_t>(bytes[offset + (big_endian ? i : width - 1 - i)]);
      value = (value << 8) | byte;
    }
    return value;
  }
};

// Where the fields of a section header sit, in the 32- and 64-bit forms.
struct Layout {
  size_t header_size;
  size_t shoff, shoff_width, shentsize, shnum, shstrndx;
  size_t entry_size, type, offset, size, word;  // of a section header
};
constexpr Layout kElf32{52, 0x20, 4, 0x2E, 0x30, 0x32, 40, 4, 16, 20, 4};
constexpr Layout kElf64{64, 0x28, 8, 0x3A, 0x3C, 0x3E, 64, 4, 24, 32, 8};

struct Section {
  uint32_t name;
  uint32_t type;
  uint64_t offset;
  uint64_t size;
};

std::optional<std::string> ModinfoSection(const ElfFile& file) {
  std::optional<std::string> ident = file.Read(0, 16);
  if (!ident || ident->compare(0, 4, "\x7f" "ELF") != 0) return std::nullopt;
  const char elf_class = (*ident)[4], data = (*ident)[5];
  if ((elf_class != 1 && elf_class != 2) || (data != 1 && data != 2)) return std::nullopt;
  const Layout& l = elf_class == 1 ? kElf32 : kElf64;
  const Numbers n{data == 2};
  std::optional<std::string> header = file.Read(0, l.header_size);
  if (!header) return std::nullopt;
  const uint64_t shoff = n.At(*header, l.shoff, l.shoff_width);
  const uint64_t entry = n.At(*header, l.shentsize, 2);
  const uint64_t count = n.At(*header, l.shnum, 2);
  const uint64_t names_index = n.At(*header, l.shstrndx, 2);
  if (entry < l.entry_size || names_index >= count || names_index == kExtendedIndex) return std::nullopt;
  std::optional<std::string> table = file.Read(shoff, entry * count);  // at most 64K entries of 64K
  if (!table) return std::nullopt;
  auto section = [&](uint64_t i) {
    size_t at = static_cast<size_t>(i * entry);
    return Section{static_cast<uint32_t>(n.At(*table, at, 4)),
                   static_cast<uint32_t>(n.At(*table, at + l.type, 4)),
                   n.At(*table, at + l.offset, l.word), n.At(*table, at + l.size, l.word)};
  };
  const Section names_section = section(names_index);
  if (names_section.type == kNoBits) return std::nullopt;
  std::optional<std::string> names = file.Read(names_section.offset, names_section.size);
  if (!names) return std::nullopt;
  for (uint64_t i = 0; i < count; ++i) {
    const Section s = section(i);
    if (s.name >= names->size() || s.type == kNoBits) continue;
    const char* name = names->c_str() + s.name;  // the string holds a NUL past its end
    if (std::string_view(name) == ".modinfo") return file.Read(s.offset, s.size);
  }
  return std::nullopt;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

ModuleFields SplitModuleFields(std::string_view text) {
  ModuleFields fields;
  while (!text.empty()) {
    size_t end = std::min(text.find('\0'), text.size());
    std::string_view field = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    size_t equals = field.find('=');
    if (equals == std::string_view::npos) continue;
    fields.emplace_back(field.substr(0, equals), field.substr(equals + 1));
  }
  return fields;
}

ModuleFields ReadModuleFields(const LiveRoot& where, const std::string& path) {
  if (!EndsWith(path, ".ko")) return {};
  std::optional<std::string> host = HostPath(where, path);
  if (!host) return {};
  ElfFile file(open(host->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  std::optional<std::string> section = ModinfoSection(file);
  return section ? SplitModuleFields(*section) : ModuleFields{};
}

}  // namespace tov::machine::live
