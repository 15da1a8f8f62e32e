// The PCI and USB ID database reader over files made to hurt it: broken
// lines, binary bytes, a line of megabytes, a vendor of a million entries,
// names past the part that is read. The good lines among them still name.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine/live/live_hwdata.h"
#include "tests/platform/temp_tree.h"

namespace tov::machine::live {
namespace {

const char kPath[] = "/usr/share/hwdata/pci.ids";

// What a lookup gives: the vendor's name, a device's name, or a class's.
struct Lookup {
  enum Kind { kVendor, kDevice, kClass } kind;
  uint32_t number;   // vendor, or class code
  uint16_t device;   // for kDevice
  std::string name;  // expected
};

std::string Ask(const IdDatabase& db, const Lookup& l) {
  switch (l.kind) {
    case Lookup::kVendor: return db.Vendor(static_cast<uint16_t>(l.number));
    case Lookup::kDevice: return db.Device(static_cast<uint16_t>(l.number), l.device);
    case Lookup::kClass: return db.ClassName(l.number);
  }
  return {};
}

using test::LiteralBytes;

TEST(LiveHostileIds, GoodLinesNameWhateverSurroundsThem) {
  // Entries 2000 to afff over and over, then the ones asked for.
  std::string million = "1af4  Red Hat, Inc.\n";
  for (uint32_t i = 0; i < 1000000; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "\t%04x  e\n", 0x2000 + i % 0x9000);
    million += line;
  }
  million += "\tbeef  Last entry\n\t1000  Virtio network device\n";
  struct Case {
    const char* name;
    std::function<void(test::TempTree&)> make;
    std::vector<Lookup> lookups;
  };
  const Case cases[] = {
      {"broken lines around good ones",
       [](test::TempTree& t) {
         t.File(kPath,
                "\t0001  an entry before any vendor\n"
                "1af4\n"
                "1af  short\n"
                "zzzz  not hexadecimal\n"
                "10de\ttab, not blanks\n"
                "C 0\n"
                "C zz  not a class\n"
                "C\n"
                "\t\n"
                "8086  Intel Corporation\n"
                "\t0d5\n"
                "\t0d57\n"
                "\t0d58  Good device\n"
                "\t\t\t\n"
                "C 02  Network controller\n"
                "\t0\n");
       },
       {{Lookup::kVendor, 0x1af4, 0, ""},
        {Lookup::kVendor, 0x10de, 0, ""},
        {Lookup::kVendor, 0x8086, 0, "Intel Corporation"},
        {Lookup::kDevice, 0x8086, 0x0d57, ""},
        {Lookup::kDevice, 0x8086, 0x0d58, "Good device"},
        {Lookup::kDevice, 0x8086, 0x0001, ""},
        {Lookup::kClass, 0x020000, 0, "Network controller"}}},
      {"binary bytes, CR LF line ends and no final line end",
       [](test::TempTree& t) {
         t.File(kPath, LiteralBytes("\0\0\xff\xfe\n8086  Intel\0Corp\r\n\t\xff\xff\n\t1234  Dev\r\n1af4  Red Hat"));
       },
       {{Lookup::kVendor, 0x8086, 0, LiteralBytes("Intel\0Corp")},
        {Lookup::kDevice, 0x8086, 0x1234, "Dev"},
        {Lookup::kVendor, 0x1af4, 0, "Red Hat"}}},
      {"a line of 3 MiB, and a vendor twice",
       [](test::TempTree& t) {
         t.File(kPath, std::string(3 << 20, 'x') + "\n8086  Intel\n8086  Again\n");
       },
       {{Lookup::kVendor, 0x8086, 0, "Intel"}}},
      {"a vendor of a million entries",
       [&million](test::TempTree& t) { t.File(kPath, million); },
       {{Lookup::kVendor, 0x1af4, 0, "Red Hat, Inc."},
        {Lookup::kDevice, 0x1af4, 0xbeef, "Last entry"},
        {Lookup::kDevice, 0x1af4, 0x1000, "Virtio network device"},
        {Lookup::kDevice, 0x1af4, 0x0bad, ""}}},
      {"a vendor past the part that is read",
       [](test::TempTree& t) {
         t.Sparse(kPath, IdDatabase::kMaxSize);
         std::ofstream(t.Root() + kPath, std::ios::in | std::ios::out) << "8086  Intel\n";
         std::ofstream(t.Root() + kPath, std::ios::app) << "\n1af4  Red Hat\n";
       },
       {{Lookup::kVendor, 0x8086, 0, "Intel"}, {Lookup::kVendor, 0x1af4, 0, ""}}},
      {"a folder where the file belongs",
       [](test::TempTree& t) { t.Folder(kPath); },
       {{Lookup::kVendor, 0x8086, 0, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempTree tree;
    c.make(tree);
    IdDatabase db = IdDatabase::Load(LiveRoot{tree.Root()}, kPath);
    for (const Lookup& l : c.lookups) {
      SCOPED_TRACE(l.number);
      EXPECT_EQ(Ask(db, l), l.name);
      EXPECT_EQ(Ask(db, l), l.name);  // asked again: the noted places give the same
    }
  }
}

}  // namespace
}  // namespace tov::machine::live
