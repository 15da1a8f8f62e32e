/*
 * Builds JSON text in m_buffer and writes it to the stream whenever it reaches kFlushAt, so memory
 * stays bounded. Every value method calls BeforeValue first. BeforeValue uses the m_hasMember
 * stack, with one entry per open object or array, to place commas and indentation. m_afterKey lets
 * the value that follows Key go right after the colon. The layout decides spacing, escaping and
 * how large integers are written.
 */
#include "tools/tovdump/json_writer.h"

#include <algorithm>
#include <cstdio>

namespace tovdump {

JsonWriter::JsonWriter(std::ostream& out, CodePage codePage, JsonLayout layout)
    : m_out(out), m_codePage(codePage), m_layout(layout) {
  // A whole value is appended before the size is checked, so the buffer can run a little past
  // kFlushAt. The extra room covers short overruns without regrowing.
  m_buffer.reserve(kFlushAt + 4096);
}

// Writes the buffer to the stream but does not flush the stream. Finish or Flush do that.
JsonWriter::~JsonWriter() { Drain(); }

void JsonWriter::Drain() {
  m_out.write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
  m_buffer.clear();
}

void JsonWriter::Finish() {
  Put("\n");
  Drain();
  m_out.flush();
}

void JsonWriter::EndLine() {
  m_buffer += '\n';
  if (m_buffer.size() >= kFlushAt) Drain();
}

void JsonWriter::Flush() {
  Drain();
  m_out.flush();
}

void JsonWriter::NewLine() {
  if (m_layout != JsonLayout::kIndented) return;
  // Indentation stops growing at kMaxIndent levels, so a deep tree costs
  // output in proportion to its size, not to its depth squared.
  m_buffer += '\n';
  m_buffer.append(2 * std::min(m_hasMember.size(), kMaxIndent), ' ');
}

// In [1,2], the first value finds its container's flag false and writes no comma. The second finds
// it true and writes ",". A value directly after a key takes neither a comma nor a newline.
void JsonWriter::BeforeValue() {
  if (m_afterKey) {
    m_afterKey = false;
    return;
  }
  if (m_hasMember.empty()) return;
  if (m_hasMember.back()) m_buffer += ',';
  m_hasMember.back() = true;
  NewLine();
}

JsonWriter& JsonWriter::Key(std::string_view strKey) {
  BeforeValue();
  m_buffer += '"';
  m_buffer.append(strKey);
  m_buffer += m_layout == JsonLayout::kPageData ? "\":" : "\": ";
  m_afterKey = true;
  return *this;
}

void JsonWriter::Open(char c) {
  BeforeValue();
  m_buffer += c;
  m_hasMember.push_back(false);
}

// The newline before the closer is written only when the container had members, so an empty one
// stays "{}" or "[]".
void JsonWriter::Close(char c) {
  bool bHadMembers = m_hasMember.back();
  m_hasMember.pop_back();
  if (bHadMembers) NewLine();
  m_buffer += c;
  if (m_buffer.size() >= kFlushAt) Drain();
}

void JsonWriter::BeginObject() { Open('{'); }
void JsonWriter::EndObject() { Close('}'); }
void JsonWriter::BeginArray() { Open('['); }
void JsonWriter::EndArray() { Close(']'); }

void JsonWriter::EscapedCodePoint(char32_t cp) {
  switch (cp) {
    case '"': m_buffer += "\\\""; return;
    case '\\': m_buffer += "\\\\"; return;
    case '\n': m_buffer += "\\n"; return;
    case '\r': m_buffer += "\\r"; return;
    case '\t': m_buffer += "\\t"; return;
    case '<':
      if (m_layout == JsonLayout::kPageData) {
        m_buffer += "\\u003c";
        return;
      }
      break;
    default: break;
  }
  // Control characters, and the lone surrogates that carry undecodable
  // bytes, have no plain UTF-8 form that JSON accepts. A page's data is kept
  // ASCII, which a browser reads fastest.
  const bool bEscape =
      cp < 0x20 || (cp >= 0xD800 && cp <= 0xDFFF) || (m_layout == JsonLayout::kPageData && cp > 0x7E);
  if (!bEscape) {
    AppendUtf8(m_buffer, cp);
    return;
  }
  char esc[16];
  if (cp > 0xFFFF) {
    const char32_t v = cp - 0x10000;
    std::snprintf(esc, sizeof esc, "\\u%04x\\u%04x", static_cast<unsigned>(0xD800 + (v >> 10)),
                  static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
  } else {
    std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(cp));
  }
  m_buffer += esc;
}

void JsonWriter::Text(std::string_view strBytes) {
  BeforeValue();
  m_buffer += '"';
  DecodeText(m_codePage, strBytes, [this](char32_t cp) { EscapedCodePoint(cp); });
  m_buffer += '"';
  if (m_buffer.size() >= kFlushAt) Drain();
}

void JsonWriter::String(std::string_view strUtf8) {
  BeforeValue();
  m_buffer += '"';
  DecodeText(CodePage::kUtf8, strUtf8, [this](char32_t cp) { EscapedCodePoint(cp); });
  m_buffer += '"';
  if (m_buffer.size() >= kFlushAt) Drain();
}

void JsonWriter::Digits(std::string_view strDigits) {
  // 2^53 - 1 is the largest integer up to which every integer is a double.
  constexpr std::string_view kLargestExact = "9007199254740991";
  // After the sign is stripped, digit strings of equal length compare like the numbers they spell.
  // So "9007199254740992" (16 digits, above the limit) is quoted in page data, while "123" is
  // written bare.
  std::string_view magnitude = strDigits.substr(strDigits.substr(0, 1) == "-" ? 1 : 0);
  const bool bExact = magnitude.size() < kLargestExact.size() ||
                      (magnitude.size() == kLargestExact.size() && magnitude <= kLargestExact);
  if (m_layout == JsonLayout::kPageData && !bExact) {
    m_buffer += '"';
    m_buffer.append(strDigits);
    m_buffer += '"';
  } else {
    m_buffer.append(strDigits);
  }
}

void JsonWriter::Uint(uint64_t value) {
  BeforeValue();
  Digits(std::to_string(value));
}

void JsonWriter::Int(int64_t value) {
  BeforeValue();
  Digits(std::to_string(value));
}

void JsonWriter::Number(std::string_view strDigits) {
  BeforeValue();
  Digits(strDigits);
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  m_buffer += value ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeValue();
  m_buffer += "null";
}

void JsonWriter::Hex(const unsigned char* pBytes, size_t nCount) {
  static constexpr char kDigits[] = "0123456789abcdef";
  BeforeValue();
  m_buffer += '"';
  for (size_t i = 0; i < nCount; ++i) {
    m_buffer += kDigits[pBytes[i] >> 4];
    m_buffer += kDigits[pBytes[i] & 0xF];
    // The check runs inside the loop so that a long run of bytes drains as it goes instead of
    // growing the buffer.
    if (m_buffer.size() >= kFlushAt) Drain();
  }
  m_buffer += '"';
}

}  // namespace tovdump
