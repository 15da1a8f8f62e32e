// The module database of a captured tree with damaged files: module files
// cut short, with flipped bytes, with offsets past their end or a .modinfo
// section outside the file; index files of binary garbage, a huge
// modules.alias line. Each gives the devices and drivers it can, and the
// fields of module files of every ELF form are read where they are sound.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine/live/live_module_index.h"
#include "platform/machine/live/live_services_drivers.h"
#include "platform/machine/live/live_source.h"
#include "platform/machine/machine.h"
#include "tests/platform/temp_tree.h"
#include "win32_api.h"

namespace tov::machine::live {
namespace {

// Copies a captured tree from the fixtures into a temporary root, damages one file in it, then
// loads the devices and kernel drivers from the copy and checks what survives. MakeModule builds a
// minimal relocatable ELF module whose .modinfo holds chosen fields, and it notes where its header
// and section fields sit. Patched can therefore overwrite exactly one of those fields. LoadCopy
// copies, damages and loads, in that order, and keeps libahci's driver record. Problem reads a
// device's problem code. The last test checks the pattern matcher on its own.
const std::string kFixture = std::string(TOV_FIXTURES_DIR) + "/live-unbound";
const std::string kModules = "/lib/modules/6.1.0-18-amd64";
const std::string kLibahci = kModules + "/kernel/drivers/ata/libahci.ko";
const char kE1000e[] = "PCI\\VEN_8086&DEV_10D3&SUBSYS_021D1028&REV_02\\0000:00:19.0";
const char kVirtio[] = "VIRTIO\\virtio0";

// A module file of three sections (none, the section names, .modinfo) in
// one of the four ELF forms, and where the fields to damage sit in it.
struct Module {
  std::string bytes;
  size_t table_offset_at;    // the header's section table offset
  size_t names_index_at;     // the header's index of the names section
  size_t modinfo_offset_at;  // the .modinfo section header's offset field
  // The .modinfo section header's size field.
  size_t modinfo_size_at;
};

Module MakeModule(bool wide, bool big_endian, const std::string& modinfo) {
  // These are the ELF32 and ELF64 sizes of an address word, the file header and a section header.
  const size_t word = wide ? 8 : 4, header = wide ? 64 : 52, entry = wide ? 64 : 40;
  // The length is given because the string holds NULs. ".shstrtab" starts at 1 and ".modinfo" at
  // 11, the name offsets passed below.
  const std::string names("\0.shstrtab\0.modinfo\0", 20);
  const size_t names_at = header, modinfo_at = names_at + names.size();
  const size_t table = (modinfo_at + modinfo.size() + 7) / 8 * 8;
  std::string b(table + 3 * entry, '\0');
  // Writes the low width bytes of value, least significant first, mirrored within the field for
  // big-endian. For example, put(16, 1, 2) writes 01 00, or 00 01 when big-endian.
  auto put = [&](size_t at, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) b[at + (big_endian ? width - 1 - i : i)] = static_cast<char>(value >> (8 * i));
  };
  b.replace(0, 4, "\x7f" "ELF");
  // The class byte (1 for 32-bit, 2 for 64-bit), the data byte (1 for little-endian, 2 for
  // big-endian), and version 1.
  b[4] = wide ? 2 : 1;
  b[5] = big_endian ? 2 : 1;
  b[6] = 1;
  put(16, 1, 2);  // a relocatable file
  // The section table offset sits at 0x28 or 0x20. It is followed at 0x3A or 0x2E by the section
  // header size, the section count and the names section index.
  const size_t shoff = wide ? 0x28 : 0x20, fields = wide ? 0x3A : 0x2E;
  put(shoff, table, word);
  put(fields, entry, 2);
  put(fields + 2, 3, 2);
  put(fields + 4, 1, 2);
  b.replace(names_at, names.size(), names);
  b.replace(modinfo_at, modinfo.size(), modinfo);
  // In a section header the file offset lies at 24 or 16, with the size one word after it.
  const size_t offset = wide ? 24 : 16, size = offset + word;
  auto section = [&](size_t i, uint32_t name, uint64_t at, uint64_t length) {
    const size_t s = table + i * entry;
    put(s, name, 4);
    put(s + 4, i == 1 ? 3 : 1, 4);  // the names: a string table; .modinfo: data
    put(s + offset, at, word);
    put(s + size, length, word);
  };
  // Section 0 is left all zero as the null section.
  section(1, 1, names_at, names.size());
  section(2, 11, modinfo_at, modinfo.size());
  return {b, shoff, fields + 4, table + 2 * entry + offset, table + 2 * entry + size};
}

// Empty strings between the fields must be skipped. The two author entries are expected joined as
// "A; B", and only "9.9.9" of the vermagic is expected as the release.
const char kFieldBytes[] = "\0license=Test licence\0\0vermagic=9.9.9 SMP\0author=A\0author=B";
const std::string kFields(kFieldBytes, sizeof kFieldBytes - 1);

Module Sound() { return MakeModule(true, false, kFields); }

// m is taken by value, so the sound module stays unchanged for the following cases.
std::string Patched(Module m, size_t at, const std::string& bytes) {
  m.bytes.replace(at, bytes.size(), bytes);
  return m.bytes;
}

struct Result {
  Machine devices;
  KernelDriver libahci;
};

void LoadCopy(const std::function<void(test::TempTree&)>& damage, Result& r) {
  test::TempTree tree;
  // copy_symlinks copies links as links, keeping the fixture's links inside the copy.
  std::filesystem::copy(kFixture, tree.Root(),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
  damage(tree);
  LiveRoot where{tree.Root()};
  LoadLiveDevices(where, r.devices);
  for (KernelDriver& d : ReadKernelDrivers(where)) {
    // If no driver is named libahci, r.libahci keeps its default values.
    if (d.name == "libahci") r.libahci = std::move(d);
  }
}

ULONG Problem(const Machine& m, const char* id) {
  const DeviceNode* node = m.Devices().FindById(id);
  // All bits set marks a device that is absent or has no status, so it differs from a problem code
  // of 0.
  if (node == nullptr || !node->StatusAndProblem()) return ~ULONG{0};
  return node->StatusAndProblem()->second;
}

TEST(LiveModuleDamage, ModuleFilesOfEveryFormGiveTheirFields) {
  for (bool wide : {false, true}) {
    for (bool big_endian : {false, true}) {
      SCOPED_TRACE(std::string(wide ? "64" : "32") + (big_endian ? "-bit big-endian" : "-bit little-endian"));
      Result r;
      LoadCopy([&](test::TempTree& t) { t.File(kLibahci, MakeModule(wide, big_endian, kFields).bytes); }, r);
      EXPECT_EQ(r.libahci.image, kLibahci);
      EXPECT_EQ(r.libahci.facts.license, "Test licence");
      EXPECT_EQ(r.libahci.facts.release, "9.9.9");
      EXPECT_EQ(r.libahci.facts.author, "A; B");
    }
  }
}

TEST(LiveModuleDamage, DamagedModuleFilesGiveNoFields) {
  const Module m = Sound();
  struct Case {
    const char* name;
    std::function<void(test::TempTree&)> damage;
  };
  // Each patch breaks one check in the little-endian 64-bit module. 0x07 is neither class 1 nor 2,
  // and eight 0xff bytes move the table far past the 336-byte file. Index 9 exceeds the three
  // sections, offset 0x1000 starts .modinfo at 4096, and 0x7f bytes make its size reach past the
  // end.
  const Case cases[] = {
      {"empty", [](test::TempTree& t) { t.File(kLibahci, ""); }},
      {"cut inside the header", [&](test::TempTree& t) { t.File(kLibahci, m.bytes.substr(0, 40)); }},
      {"cut inside the section table", [&](test::TempTree& t) { t.File(kLibahci, m.bytes.substr(0, m.bytes.size() - 30)); }},
      {"an unknown class byte", [&](test::TempTree& t) { t.File(kLibahci, Patched(m, 4, "\x07")); }},
      {"the section table past the end",
       [&](test::TempTree& t) { t.File(kLibahci, Patched(m, m.table_offset_at, std::string(8, '\xff'))); }},
      {"a names section index past the table", [&](test::TempTree& t) { t.File(kLibahci, Patched(m, m.names_index_at, "\x09")); }},
      {".modinfo starting past the end",
       [&](test::TempTree& t) { t.File(kLibahci, Patched(m, m.modinfo_offset_at, std::string("\x00\x10\x00\x00", 4))); }},
      {".modinfo reaching past the end",
       [&](test::TempTree& t) { t.File(kLibahci, Patched(m, m.modinfo_size_at, std::string(8, '\x7f'))); }},
      {"binary garbage", [](test::TempTree& t) { t.File(kLibahci, std::string(4096, '\xa5')); }},
      {"a folder", [](test::TempTree& t) {
         // The fixture's file is removed first so a folder can take its path.
         std::filesystem::remove(t.Root() + kLibahci);
         t.Folder(kLibahci);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r;
    LoadCopy(c.damage, r);
    // The image path is kept even when no field is read from the file.
    EXPECT_EQ(r.libahci.image, kLibahci);
    EXPECT_EQ(r.libahci.facts.license, "");
    EXPECT_EQ(Problem(r.devices, kE1000e), ULONG{CM_PROB_FAILED_INSTALL});
  }
}

TEST(LiveModuleDamage, DamagedIndexesGiveTheModulesTheyName) {
  const std::string garbage("\x01\xff\0\x80 alias\n\xfe:", 12);
  struct Case {
    const char* name;
    std::function<void(test::TempTree&)> damage;
    ULONG e1000e;  // the problem of a device whose module is not loaded
    ULONG virtio;  // that of one a built-in module names
    const char* libahci_image;
  };
  const Case cases[] = {
      {"the binary indexes garbage",
       [&](test::TempTree& t) {
         for (const char* index : {"dep", "alias", "builtin", "builtin.alias", "symbols"}) {
           t.File(kModules + "/modules." + index + ".bin", garbage);
         }
       },
       CM_PROB_FAILED_INSTALL, CM_PROB_FAILED_INSTALL, kLibahci.c_str()},
      {"a modules.alias line of 2 MiB before the aliases",
       [&](test::TempTree& t) {
         // A modules.alias line of 2 MiB of wildcards comes before the e1000e alias.
         std::string text = "alias pci:" + std::string(2 << 20, '*') + " huge\n";
         t.File(kModules + "/modules.alias", text + "alias pci:v00008086d000010D3sv*sd*bc*sc*i* e1000e\n");
       },
       CM_PROB_FAILED_INSTALL, CM_PROB_FAILED_INSTALL, kLibahci.c_str()},
      {"modules.alias garbage", [&](test::TempTree& t) { t.File(kModules + "/modules.alias", garbage); },
       0, CM_PROB_FAILED_INSTALL, kLibahci.c_str()},
      {"modules.dep garbage", [&](test::TempTree& t) { t.File(kModules + "/modules.dep", garbage); },
       0, CM_PROB_FAILED_INSTALL, ""},
      {"modules.builtin.modinfo without NULs",
       [&](test::TempTree& t) { t.File(kModules + "/modules.builtin.modinfo", "virtio_rng.alias virtio:d00000004v*"); },
       CM_PROB_FAILED_INSTALL, 0, kLibahci.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r;
    LoadCopy(c.damage, r);
    EXPECT_EQ(Problem(r.devices, kE1000e), c.e1000e);
    EXPECT_EQ(Problem(r.devices, kVirtio), c.virtio);
    // The table expects an empty image only where modules.dep is garbage.
    EXPECT_EQ(r.libahci.image, c.libahci_image);
  }
}

TEST(LiveModuleDamage, PatternsMatchAsModprobeMatchesThem) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  // The cases cover *, ?, bracket ranges, [! negation, a backslash escape, an unclosed [ taken
  // literally, and an empty pattern or text.
  const Case cases[] = {
      {"pci:v*d*sv*sd*bc01sc06i01*", "pci:v00008086d00002922sv00001028sd0000021Dbc01sc06i01", true},
      {"pci:v*d*sv*sd*bc01sc06i01*", "pci:v00008086d00002922sv00001028sd0000021Dbc01sc06i00", false},
      {"acpi*:PNP0C0[A-C]:*", "acpi:PNP0C0C:", true},
      {"acpi*:PNP0C0[!A-C]:*", "acpi:PNP0C0C:", false},
      {"dmi:bvn?:*", "dmi:bvnX:rest", true},
      {"a\\*b", "a*b", true},
      {"a\\*b", "axb", false},
      {"a[b", "a[b", true},
      {"", "", true},
      {"*", "", true},
      {"x", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesPattern(c.pattern, c.text), c.matches) << c.pattern << " " << c.text;
  }
}

}  // namespace
}  // namespace tov::machine::live
