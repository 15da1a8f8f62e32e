// The unit-file parser and the dpkg database reader over files made to hurt
// them: huge, empty, binary, without line ends, folders and pipes in a file's
// place, link loops, a hundred thousand dependencies, specifiers that would
// multiply a file's size, a file list of a million lines. Each gives what
// the files say, within the stated bounds.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/machine/live/live_services_units.h"
#include "platform/machine/live/live_services_versions.h"
#include "tests/platform/temp_tree.h"

namespace tov::machine::live {
namespace {

// Builds a temporary root holding one hostile unit file or dpkg database, runs the real readers on
// it, and checks what they return. CraftedUnitFiles makes a.service in a hostile form, finds it
// with Find, and hands the parsed record to that case's check. A case fails early if the reader
// dropped the unit. CraftedPackageDatabases writes a cron.list and a status file, then asks which
// package owns /usr/sbin/cron. It expects either cron at its stanza's version or no owner.
const std::string kUnits = "/etc/systemd/system/";
const std::string kInfo = "/var/lib/dpkg/info/";
const char kStatus[] = "/var/lib/dpkg/status";
constexpr size_t kMaxSetting = 64 * 1024;  // what a setting and a dependency list keep

using test::LiteralBytes;

// A linear search by unit name. The pointer it returns points into units, so it is valid only
// while that vector lives unchanged; it is nullptr when no unit has the name.
const UnitService* Find(const std::vector<UnitService>& units, const std::string& name) {
  for (const UnitService& u : units) {
    if (u.unit == name) return &u;
  }
  return nullptr;
}

// Counts each name plus one byte, as if the names were joined by one separator each. For example,
// {"a.service", "b"} gives 10 + 2 = 12, which can then be compared with kMaxSetting.
size_t TotalSize(const std::vector<std::string>& texts) {
  size_t size = 0;
  for (const std::string& t : texts) size += t.size() + 1;
  return size;
}

TEST(LiveHostileServices, CraftedUnitFiles) {
  struct Case {
    const char* name;
    std::function<void(test::TempTree&)> make;
    std::function<void(const UnitService&)> check;  // of a.service
  };
  const Case cases[] = {
      {"a huge unit file is not read",
       [](test::TempTree& t) { t.Sparse(kUnits + "a.service", 64ull << 20); },
       [](const UnitService& u) {
         // A 64 MiB sparse file still yields a unit record, but no setting from it: the
         // description stays empty and the enablement is static.
         EXPECT_EQ(u.description, "");
         EXPECT_EQ(u.enablement, UnitEnablement::kStatic);
       }},
      {"an empty one masks",
       [](test::TempTree& t) { t.File(kUnits + "a.service", ""); },
       [](const UnitService& u) { EXPECT_EQ(u.enablement, UnitEnablement::kMasked); }},
      {"binary bytes among settings",
       [](test::TempTree& t) {
         // Stray bytes and a setting whose name is the byte \xfe must not stop parsing. The
         // expected description keeps the NUL between A and B.
         t.File(kUnits + "a.service", LiteralBytes("\0\xff[\x01]\n[Unit]\nDescription=A\0B\n\xfe=\n"));
       },
       [](const UnitService& u) { EXPECT_EQ(u.description, LiteralBytes("A\0B")); }},
      {"no line end, a continuation at the end, a section never closed",
       [](test::TempTree& t) {
         // "[Unit" lacks its closing bracket, so User=x must not be taken. The backslash after
         // "cut" pulls the following line, a section header, into the description. The file then
         // ends on a continuation with no line end, and no program is set.
         t.File(kUnits + "a.service", "[Unit\nUser=x\n[Unit]\nDescription=cut \\\n[Service]\nExecStart=/bin/a \\");
       },
       [](const UnitService& u) {
         EXPECT_EQ(u.description, "cut  [Service]");  // the line break is a blank
         EXPECT_EQ(u.user, "");
         EXPECT_EQ(u.program, "");
       }},
      {"a hundred thousand dependencies keep the first 64 KiB",
       [](test::TempTree& t) {
         // One Requires= value of over a megabyte, then a second Requires= naming u0.service
         // again.
         std::string text = "[Unit]\nRequires=";
         for (int i = 0; i < 100000; ++i) text += "u" + std::to_string(i) + ".service ";
         t.File(kUnits + "a.service", text + "\nRequires=u0.service\n");
       },
       [](const UnitService& u) {
         ASSERT_FALSE(u.needs.empty());
         EXPECT_EQ(u.needs.front(), "u0.service");
         EXPECT_LE(TotalSize(u.needs), kMaxSetting);
         // The kept list must fill the bound to within 20 bytes. That is more than the 15 bytes
         // that the longest name here, u99999.service, takes with its separator.
         EXPECT_GT(TotalSize(u.needs), kMaxSetting - 20);
         // The repeated u0.service must not add a second entry.
         EXPECT_EQ(std::set<std::string>(u.needs.begin(), u.needs.end()).size(), u.needs.size());
       }},
      {"specifiers that would make gigabytes of a few megabytes",
       [](test::TempTree& t) {
         // Two million bytes of %n. If each one expanded to a.service, a setting would reach
         // 9,000,000 bytes, yet the check expects exactly kMaxSetting.
         std::string many_n;
         for (int i = 0; i < 1000000; ++i) many_n += "%n";
         t.File(kUnits + "a.service", "[Unit]\nDescription=" + many_n + "\n[Service]\nUser=" + many_n + "\n");
       },
       [](const UnitService& u) {
         EXPECT_EQ(u.description.size(), kMaxSetting);
         // The first 18 bytes are two expansions of %n, so the specifier is replaced by the unit's
         // name before the value is cut.
         EXPECT_EQ(u.description.substr(0, 18), "a.servicea.service");
         EXPECT_EQ(u.user.size(), kMaxSetting);
       }},
      {"a pipe, a folder and a link loop for unit files and drop-ins",
       [](test::TempTree& t) {
         // Only a.service is checked, but b.service and c.service are in the same folder, and the
         // scan must end despite them. The broken drop-ins beside a.service must add nothing.
         t.Pipe(kUnits + "a.service")
             .Folder(kUnits + "b.service")
             .Link(kUnits + "c.service", "c.service")
             .Folder(kUnits + "a.service.d/folder.conf")
             .Link(kUnits + "a.service.d/loop.conf", "loop.conf")
             .Pipe(kUnits + "a.service.d/pipe.conf");
       },
       [](const UnitService& u) { EXPECT_EQ(u.description, ""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempTree tree;
    c.make(tree);
    std::vector<UnitService> units = ReadUnitServices(LiveRoot{tree.Root()});
    const UnitService* a = Find(units, "a.service");
    // Every case, even one whose file is never read, must still yield an a.service record.
    ASSERT_NE(a, nullptr);
    c.check(*a);
  }
}

TEST(LiveHostileServices, CraftedPackageDatabases) {
  // A single stanza that marks cron installed at the version checked below.
  const std::string kInstalled =
      "Package: cron\nStatus: install ok installed\nVersion: 3.0pl1-162\nArchitecture: amd64\n\n";
  std::string million;
  // About 28 MB of paths come before /usr/sbin/cron, so the owner is found only if the list is
  // read to its end.
  for (int i = 0; i < 1000000; ++i) million += "/usr/share/doc/cron/f" + std::to_string(i) + "\n";
  struct Case {
    const char* name;
    std::function<void(test::TempTree&)> make;
    std::string owner;  // the package owning /usr/sbin/cron, or empty
  };
  const Case cases[] = {
      {"a file list of a million lines",
       [&](test::TempTree& t) {
         t.File(kInfo + "cron.list", million + "/usr/sbin/cron\n").File(kStatus, kInstalled);
       },
       "cron"},
      {"the file named a million times",
       [&](test::TempTree& t) {
         std::string again;
         for (int i = 0; i < 1000000; ++i) again += "/usr/sbin/cron\n";
         // The same path a million times must still give one owner.
         t.File(kInfo + "cron.list", again).File(kStatus, kInstalled);
       },
       "cron"},
      {"a list without a line end, binary around it",
       [&](test::TempTree& t) {
         // The path is the last line, with no line end after it and binary bytes before it.
         t.File(kInfo + "cron.list", LiteralBytes("\0\xff\n/usr/sbin/cron")).File(kStatus, kInstalled);
       },
       "cron"},
      {"lists that are a folder, a pipe and a link loop",
       [&](test::TempTree& t) {
         // Broken .list entries beside cron.list must be passed over without ending the scan.
         t.Folder(kInfo + "a.list")
             .Link(kInfo + "b.list", "b.list")
             .Pipe(kInfo + "c.list")
             .File(kInfo + "cron.list", "/usr/sbin/cron\n")
             .File(kStatus, kInstalled);
       },
       "cron"},
      {"a status of broken stanzas",
       [](test::TempTree& t) {
         // Every stanza is broken. The first has "Package" with no colon or value. In the cron
         // stanza, " Version" begins with a blank, making it a continuation line, and its status
         // is deinstall. The expected owner is therefore empty.
         t.File(kInfo + "cron.list", "/usr/sbin/cron\n")
             .File(kStatus, LiteralBytes("Package\nStatus: install ok installed\n\0\n:\n \n"
                                  "Package: cron\n Version: continued\nStatus: deinstall ok config-files\n"));
       },
       ""},
      {"a huge status of one line",
       [](test::TempTree& t) {
         // A 64 MiB status of zeros holds no stanza, so cron, though listed, gets no owner.
         t.File(kInfo + "cron.list", "/usr/sbin/cron\n").Sparse(kStatus, 64ull << 20);
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempTree tree;
    c.make(tree);
    PackageOwners owners = PackageOwners::Find(LiveRoot{tree.Root()}, {"/usr/sbin/cron"});
    // facts is null when no owner is found, so the version is compared only when one is.
    const PackageFacts* facts = owners.OwnerOf("/usr/sbin/cron");
    EXPECT_EQ(facts ? facts->name : "", c.owner);
    if (facts) {
      EXPECT_EQ(facts->version, "3.0pl1-162");
    }
  }
}

}  // namespace
}  // namespace tov::machine::live
