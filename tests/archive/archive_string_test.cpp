// Strings: the three length forms at their boundaries, the UTF-16 form on
// load, and lengths that the data cannot hold.
#include <gtest/gtest.h>

#include "tests/archive/allocation_probe.h"
#include "tests/archive/archive_test_support.h"

namespace {

struct PrefixCase {
  size_t nLength;
  Bytes prefix;
};

// Lengths up to 254 take one byte. 0xFF then a U16 covers 255 to 65533. 65534 and above use 0xFF,
// 0xFFFF, then a U32, because a U16 of 0xFFFE is the wide marker (kWide below). For example, 70000
// is 0x00011170, written 70 11 01 00.
const PrefixCase kPrefixes[] = {
    {0, {0x00}},
    {1, {0x01}},
    {254, {0xFE}},
    {255, {0xFF, 0xFF, 0x00}},
    {65533, {0xFF, 0xFD, 0xFF}},
    {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
    {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
};

TEST(ArchiveString, LengthPrefixFormsAndRoundTrip) {
  for (const PrefixCase& c : kPrefixes) {
    std::string text(c.nLength, 'x');
    // Bytes of 0x80 and above are placed every 7th character, so non-ASCII bytes must pass through
    // unchanged.
    for (size_t k = 0; k < text.size(); k += 7) text[k] = static_cast<char>(0x80 + k % 100);
    Bytes bytes = StoreBytes([&](CArchive& ar) { ar << text; });
    EXPECT_EQ(bytes, Cat({c.prefix, Text(text)})) << c.nLength;

    // Starting from other text shows that loading replaces the contents rather than appending.
    std::string back = "previous contents";
    ULONGLONG end = LoadBytes(bytes, [&](CArchive& ar) { ar >> back; });
    EXPECT_EQ(back, text) << c.nLength;
    // The position equals the size, so exactly the stored bytes were consumed.
    EXPECT_EQ(end, bytes.size());
  }
}

// UTF-16LE text of code units.
Bytes Utf16(std::initializer_list<WORD> units) {
  Bytes out;
  for (WORD u : units) out = Cat({out, U16(u)});
  return out;
}

struct WideCase {
  const char* name;
  Bytes stored;
  std::string expected;
};

const Bytes kWide = {0xFF, 0xFE, 0xFF};

TEST(ArchiveString, WideFormIsReadAsAnsiText) {
  // After the wide marker comes a length in code units. {0xFF, 0x2C, 0x01} is the 16-bit form for
  // 300 units, that is 600 bytes, and the embedded NULs must survive. In Windows-1252, U+20AC is
  // byte 0x80.
  std::vector<WideCase> cases = {
      {"empty", Cat({kWide, {0}}), ""},
      {"ascii", Cat({kWide, {2}, Utf16({'h', 'i'})}), "hi"},
      {"latin letters", Cat({kWide, {3}, Utf16({'c', 0xE9, 0xDF})}), "c\xE9\xDF"},
      {"euro sign", Cat({kWide, {2}, Utf16({0x20AC, '5'})}), "\x80" "5"},
      {"16-bit length", Cat({kWide, {0xFF, 0x2C, 0x01}, Bytes(600, 0)}), std::string(300, '\0')},
  };
  ASSERT_EQ(GetACP(), 1252u) << "the expected texts are Windows-1252";
  for (const WideCase& c : cases) {
    // Followed by an 8-bit string, so the wide one must end exactly in place.
    Bytes bytes = Cat({c.stored, {3}, Text("end")});
    std::string text;
    std::string after;
    LoadBytes(bytes, [&](CArchive& ar) { ar >> text >> after; });
    EXPECT_EQ(text, c.expected) << c.name;
    EXPECT_EQ(after, "end") << c.name;
  }
}

struct HostileCase {
  const char* name;
  Bytes stored;
  int cause;
};

TEST(ArchiveString, LengthsTheDataCannotHoldFailBeforeAllocating) {
  // 0xFFFFFFFE characters with only 3 bytes present, 300 with 299, and 0x80000001 wide units
  // needing more than 32 bits of bytes must all fail as endOfFile. A second wide marker and a
  // 32-bit field of 0xFFFFFFFF are refused with badIndex.
  const HostileCase cases[] = {
      {"32-bit length", Cat({{0xFF, 0xFF, 0xFF}, U32(0xFFFFFFFE), Text("abc")}),
       CArchiveException::endOfFile},
      {"16-bit length", Cat({{0xFF}, U16(300), Bytes(299, 'a')}), CArchiveException::endOfFile},
      {"wide, bytes beyond 32 bits", Cat({kWide, {0xFF, 0xFF, 0xFF}, U32(0x80000001), Bytes(8, 0)}),
       CArchiveException::endOfFile},
      {"wide, odd bytes left", Cat({kWide, {3}, Bytes(5, 'a')}), CArchiveException::endOfFile},
      {"prefix cut short", {0xFF, 0xFF}, CArchiveException::endOfFile},
      {"wide marker twice", Cat({kWide, kWide, Bytes(8, 0)}), CArchiveException::badIndex},
      {"64-bit length", Cat({{0xFF, 0xFF, 0xFF}, U32(0xFFFFFFFF), Bytes(8, 0)}),
       CArchiveException::badIndex},
  };
  for (const HostileCase& c : cases) {
    // probe records the allocations made during the case. Largest equal to the buffer size shows
    // that nothing was sized from the hostile length.
    AllocationProbe probe;
    std::string text;
    int cause = ArchiveErrorCause([&] { LoadBytes(c.stored, [&](CArchive& ar) { ar >> text; }); });
    EXPECT_EQ(cause, c.cause) << c.name;
    // The archive's own buffer is the largest allocation (which also shows
    // that the probe sees allocations at all).
    EXPECT_EQ(probe.Largest(), CArchive::kDefaultBufferSize) << c.name;
  }
}

}  // namespace
