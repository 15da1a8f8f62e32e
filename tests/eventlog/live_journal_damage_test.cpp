// A captured journal file cut short or with bytes changed (its header's
// sizes and offsets, the objects of its entries): sd-journal reads the
// entries it can or refuses the file, and the three logs open, never with
// more records than a capture reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/machine/live/live_source.h"
#include "platform/machine/machine.h"
#include "tests/platform/temp_tree.h"

namespace tov::test {
namespace {

const char kJournal[] = "/var/log/journal/5f0c3a9e4b7d4e2a9c1b6d8e7f102938/system.journal";

// Offsets in the journal file header (little-endian 64-bit fields).
constexpr size_t kStateOffset = 16;
constexpr size_t kHeaderSizeOffset = 88;
constexpr size_t kArenaSizeOffset = 96;
constexpr size_t kDataHashOffset = 104;
constexpr size_t kTailObjectOffset = 136;

uint64_t Field(const std::string& file, size_t at) {
  uint64_t value = 0;
  std::memcpy(&value, file.data() + at, sizeof value);
  return value;
}

// The offset of the first object of the arena whose payload is compressed
// (the object's flags, its second byte, are nonzero), or 0. Objects start at
// 8-byte boundaries; an object's size is the 64-bit field after its type,
// flags and six reserved bytes.
size_t FirstCompressedObject(const std::string& file) {
  const size_t end = Field(file, kHeaderSizeOffset) + Field(file, kArenaSizeOffset);
  for (size_t at = Field(file, kHeaderSizeOffset); at + 16 <= std::min(end, file.size());) {
    const uint64_t size = Field(file, at + 8);
    if (size < 16) return 0;
    if (file[at + 1] != 0) return at;
    at += (size + 7) & ~uint64_t{7};
  }
  return 0;
}

TEST(LiveJournalDamage, CutOrChangedFilesGiveTheEntriesTheyCan) {
  std::ifstream in(std::string(TOV_LIVE_JOURNAL_ROOT) + kJournal, std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(whole.size(), 4096u);
  const size_t header = Field(whole, kHeaderSizeOffset);
  const size_t tail = Field(whole, kTailObjectOffset);
  ASSERT_LT(tail + 64, whole.size());
  // The long backup report is stored compressed: its object's size, cut from
  // 0x158 to 0x58 bytes, ends the compressed stream long before the length
  // its frame header announces.
  const size_t compressed = FirstCompressedObject(whole);
  ASSERT_NE(compressed, 0u);
  ASSERT_EQ(Field(whole, compressed + 8), 0x158u);
  struct Change {
    size_t at;
    uint8_t mask;  // xor-ed into the byte
  };
  struct Case {
    const char* name;
    size_t length;  // the file's length: cut here
    std::vector<Change> changes;
  };
  const Case cases[] = {
      {"empty", 0, {}},
      {"cut inside the header", header / 2, {}},
      {"cut after the header", header, {}},
      {"cut inside the hash tables", Field(whole, kDataHashOffset) + 64, {}},
      {"cut inside the last entry", tail + 8, {}},
      {"cut after the last entry", tail + 64, {}},
      {"signature", whole.size(), {{0, 0xFF}}},
      {"state", whole.size(), {{kStateOffset, 0x07}}},
      {"header size", whole.size(), {{kHeaderSizeOffset, 0xFF}, {kHeaderSizeOffset + 3, 0x40}}},
      {"arena size", whole.size(), {{kArenaSizeOffset + 4, 0x7F}}},
      {"data hash table offset", whole.size(), {{kDataHashOffset, 0x0F}}},
      {"tail object offset", whole.size(), {{kTailObjectOffset + 2, 0xFF}}},
      {"the last entry's type and size", whole.size(), {{tail, 0xFF}, {tail + 8, 0xFF}}},
      {"the last entry's items", whole.size(), {{tail + 40, 0xFF}, {tail + 48, 0x55}, {tail + 60, 0xAA}}},
      {"a compressed field cut short", whole.size(), {{compressed + 9, 0x01}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string damaged = whole.substr(0, c.length);
    for (const Change& change : c.changes) damaged[change.at] = static_cast<char>(damaged[change.at] ^ change.mask);
    TempTree tree;
    tree.File(kJournal, damaged);
    machine::Machine m;
    machine::live::LoadLiveEventLogs(machine::live::LiveRoot{tree.Root()}, m);
    for (const char* log : {"System", "Security", "Norvan"}) {
      ASSERT_NE(m.EventLogs().Find(log), nullptr) << log;
      EXPECT_LE(m.EventLogs().Find(log)->Entries().size(), 200u) << log;
    }
  }
}

}  // namespace
}  // namespace tov::test
