// Using an archive against its direction, and the messages of archive errors.
#include <gtest/gtest.h>

#include "archive/archive_time.h"
#include "archive/mem_file.h"
#include "tests/archive/archive_test_support.h"
#include "tests/archive/test_records.h"

namespace {

// One named action on an archive; the name is streamed into each failed expectation, so the loop's
// failing case can be told apart.
struct MisuseCase {
  const char* name;
  std::function<void(CArchive&)> use;
};

// Each of these storing actions is expected to be refused by a loading archive; the two object
// cases pass nullptr, so the direction must be checked before the object is looked at.
const MisuseCase kWrites[] = {
    {"value", [](CArchive& ar) { ar << DWORD{1}; }},
    {"byte", [](CArchive& ar) { ar << BYTE{1}; }},
    {"raw", [](CArchive& ar) { ar.Write("abc", 3); }},
    {"string", [](CArchive& ar) { ar << std::string("abc"); }},
    {"time", [](CArchive& ar) { ar << CTime(5); }},
    {"null object", [](CArchive& ar) { ar.WriteObject(nullptr); }},
    {"tail object", [](CArchive& ar) { ar.WriteTailObject(nullptr); }},
};

// The reading actions, including EnsureAvailable, each expected to be refused by a storing archive
// rather than fail for want of bytes.
const MisuseCase kReads[] = {
    {"value", [](CArchive& ar) { DWORD dw; ar >> dw; }},
    {"raw", [](CArchive& ar) { char sz[3]; ar.Read(sz, 3); }},
    {"string", [](CArchive& ar) { std::string str; ar >> str; }},
    {"time span", [](CArchive& ar) { CTimeSpan span; ar >> span; }},
    {"object", [](CArchive& ar) { ar.ReadObject(nullptr); }},
    {"tail object", [](CArchive& ar) { TLink* p; ar.ReadTailObject(p); }},
    {"available", [](CArchive& ar) { ar.EnsureAvailable(1); }},
};

TEST(ArchiveMisuse, WritingIntoALoadingArchiveIsCause2) {
  for (const MisuseCase& c : kWrites) {
    // Data are present, so only the direction can make it fail.
    CMemFile file(Bytes(64, 0));
    CArchive ar(&file, CArchive::load);
    EXPECT_EQ(ArchiveErrorCause([&] { c.use(ar); }), CArchiveException::readOnly) << c.name;
  }
}

TEST(ArchiveMisuse, ReadingFromAStoringArchiveIsCause4) {
  for (const MisuseCase& c : kReads) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    // These bytes still sit in the store buffer, so a read that drew on the buffer would find
    // data; only the direction can make it fail.
    ar << DWORD{7} << std::string("buffered bytes are not readable");
    EXPECT_EQ(ArchiveErrorCause([&] { c.use(ar); }), CArchiveException::writeOnly) << c.name;
  }
}

TEST(ArchiveErrorMessage, NamesTheCauseAndTheFile) {
  const char* const kExpected[] = {
      "No error occurred.",
      "An unknown error occurred while accessing EvLog_System.",
      "Attempted to write to the reading EvLog_System.",
      "Attempted to access EvLog_System past its end.",
      "Attempted to read from the writing EvLog_System.",
      "EvLog_System has a bad format.",
      "EvLog_System contained an unexpected object.",
      "EvLog_System contains an incorrect schema.",
  };
  // Causes 0 to 7 index kExpected directly, so the table's order follows the cause numbers, and
  // what() must give the same text as GetErrorMessage.
  for (int cause = 0; cause < 8; ++cause) {
    CArchiveException e(cause, "EvLog_System");
    EXPECT_EQ(e.GetErrorMessage(), kExpected[cause]) << cause;
    EXPECT_STREQ(e.what(), kExpected[cause]);
  }
  // A cause past the table, such as 42, falls back to the unknown-error wording, still naming the
  // file.
  EXPECT_EQ(CArchiveException(42, "DevMan").GetErrorMessage(),
            "An unknown error occurred while accessing DevMan.");
  EXPECT_EQ(CFileException(112, "Services").GetErrorMessage(),
            "An unknown error occurred while accessing Services.");
}

}  // namespace
