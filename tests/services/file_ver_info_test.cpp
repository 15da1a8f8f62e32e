// CSCMFileVerInfo::Load over files of a machine: which files give a record,
// which string table is read, and which value lands in which member.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/machine/current_machine.h"
#include "platform/machine/machine.h"
#include "platform/machine/version_resource.h"
#include "services/scm_file_ver_info.h"
#include "win32_api.h"

namespace {

using tov::machine::Machine;
using tov::machine::ScopedMachine;
using tov::machine::VersionResource;

constexpr const char* kFile = "C:\\WINDOWS\\System32\\x.dll";

TEST(FileVerInfoLoad, FilesWithoutARecord) {
  Machine m;
  m.File("C:\\plain.exe");
  // A three-byte version block is not a valid resource, so this file fails to load just like a
  // file with none at all.
  m.File("C:\\broken.exe").VersionBlock({0x01, 0x02, 0x03});
  ScopedMachine use(m);
  // Each Load uses a fresh CSCMFileVerInfo: a missing file, a file without a version block, a
  // broken block and an empty path must all return false.
  for (const char* path : {"C:\\missing.exe", "C:\\plain.exe", "C:\\broken.exe", ""}) {
    CSCMFileVerInfo info;
    EXPECT_FALSE(info.Load(path)) << path;
  }
}

TEST(FileVerInfoLoad, EveryValueGoesToItsMember) {
  // Member pointers pair each string-table value name with the member it should fill; the loops
  // below write every name and check every member against it.
  const std::pair<const char*, std::string CSCMFileVerInfo::*> values[] = {
      {"FileVersion", &CSCMFileVerInfo::m_strFileVersion},
      {"FileDescription", &CSCMFileVerInfo::m_strFileDescription},
      {"LegalCopyright", &CSCMFileVerInfo::m_strLegalCopyright},
      {"CompanyName", &CSCMFileVerInfo::m_strCompanyName},
      {"InternalName", &CSCMFileVerInfo::m_strInternalName},
      {"OriginalFilename", &CSCMFileVerInfo::m_strOriginalFilename},
      {"ProductName", &CSCMFileVerInfo::m_strProductName},
      {"ProductVersion", &CSCMFileVerInfo::m_strProductVersion},
      {"Comments", &CSCMFileVerInfo::m_strComments},
      {"LegalTrademarks", &CSCMFileVerInfo::m_strLegalTrademarks},
      {"PrivateBuild", &CSCMFileVerInfo::m_strPrivateBuild},
      {"SpecialBuild", &CSCMFileVerInfo::m_strSpecialBuild},
  };
  VersionResource resource;
  // The translation pair names language 0409 with code page 04B0, matching the 040904b0 table the
  // strings are written to.
  resource.Translation(0x0409, 0x04B0);
  for (const auto& [name, member] : values) {
    resource.String("040904b0", name, std::string(name) + " value");
  }
  Machine m;
  m.File(kFile).VersionBlock(resource.Build());
  ScopedMachine use(m);
  CSCMFileVerInfo info;
  ASSERT_TRUE(info.Load(kFile));
  // m_strFileName holds the path as passed to Load.
  EXPECT_EQ(info.m_strFileName, kFile);
  for (const auto& [name, member] : values) {
    EXPECT_EQ(info.*member, std::string(name) + " value");
  }
}

TEST(FileVerInfoLoad, StringTableChosenByTheTranslationTable) {
  struct Case {
    const char* what;
    VersionResource resource;
    const char* expected;  // FileVersion read
  };
  // Each resource offers tables for both the default and the named language;
  // the value read tells which one was asked for.
  auto both = [](VersionResource r) {
    return r.String("040904b0", "FileVersion", "default").String("040704e4", "FileVersion", "german");
  };
  // A translation table shorter than one language and code-page pair (2 bytes) is treated like no
  // table. A named table that is missing still loads but fills no value.
  const Case cases[] = {
      {"no translation table: 0409 with 04b0", both(VersionResource()), "default"},
      {"0407 with 04e4, asked in lower case", both(VersionResource().Translation(0x0407, 0x04E4)),
       "german"},
      {"first pair wins", both(VersionResource().Translation(0x0407, 0x04E4).Translation(0x0409, 0x04B0)),
       "german"},
      {"table shorter than a pair", both(VersionResource().TranslationBytes({0x07, 0x04})), "default"},
      {"named table missing: values stay empty", VersionResource().Translation(0x0407, 0x04E4)
           .String("040904b0", "FileVersion", "default"), ""},
  };
  for (const Case& c : cases) {
    Machine m;
    m.File(kFile).VersionBlock(c.resource.Build());
    ScopedMachine use(m);
    CSCMFileVerInfo info;
    EXPECT_TRUE(info.Load(kFile)) << c.what;
    EXPECT_EQ(info.m_strFileVersion, c.expected) << c.what;
  }
}

TEST(FileVerInfoLoad, TextsComeWholeInTheMachinesCodePage) {
  // The length the platform gives for a text counts its UTF-16 units; a text
  // with several multi-byte characters is longer than that in UTF-8.
  struct Case {
    uint32_t code_page;
    const char* stored;  // UTF-8
    const char* read;    // in the code page
  };
  // Code page 1252 turns the two-byte UTF-8 sequence into the single byte 0xA9. Under 65001 the
  // bytes pass through unchanged, and the text is 10 bytes for 8 UTF-16 units, so a copy limited
  // to the unit count would cut it short.
  const Case cases[] = {
      {1252, "\xC2\xA9 Example Corp", "\xA9 Example Corp"},
      {65001, "Gr\xC3\xB6\xC3\x9F" "e AG", "Gr\xC3\xB6\xC3\x9F" "e AG"},
  };
  for (const Case& c : cases) {
    Machine m;
    m.AnsiCodePage(c.code_page);
    m.File(kFile).VersionBlock(VersionResource()
                                   .String("040904b0", "CompanyName", c.stored)
                                   .String("040904b0", "Comments", "")
                                   .Build());
    ScopedMachine use(m);
    CSCMFileVerInfo info;
    ASSERT_TRUE(info.Load(kFile)) << c.stored;
    EXPECT_EQ(info.m_strCompanyName, c.read) << c.code_page;
    // An empty value and a value not in the table both leave the member empty.
    EXPECT_EQ(info.m_strComments, "");
    EXPECT_EQ(info.m_strProductName, "");
  }
}

}  // namespace
