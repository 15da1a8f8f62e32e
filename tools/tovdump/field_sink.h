/// Where the decoders of the report's byte blocks put what they decode, so
/// that one decoder serves every output: the JSON document, and the rows of
/// the fleet export. Fields come in order, each under its key; a list holds
/// unkeyed items, either values or groups of keyed values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/tovdump/json_writer.h"

namespace tovdump {

class FieldSink {
 public:
  /// pszKey is null for an item of a list.
  virtual void Uint(const char* pszKey, uint64_t value) = 0;
  /// A text of the report, in its 8-bit code page.
  virtual void Text(const char* pszKey, std::string_view strBytes) = 0;
  /// A text made by this program (UTF-8).
  virtual void String(const char* pszKey, std::string_view strUtf8) = 0;
  /// Bytes kept whole, given as lower-case hex digits.
  virtual void Hex(const char* pszKey, const uint8_t* pBytes, size_t nCount) = 0;
  virtual void BeginList(const char* pszKey) = 0;
  virtual void EndList() = 0;
  /// An item of a list that holds keyed values.
  virtual void BeginGroup() = 0;
  virtual void EndGroup() = 0;

 protected:
  ~FieldSink() = default;
};

/// Fields written as members of the JSON object that is open in a writer
/// (lists as arrays, groups as objects).
class JsonFieldSink final : public FieldSink {
 public:
  explicit JsonFieldSink(JsonWriter& json) : m_json(json) {}

  void Uint(const char* pszKey, uint64_t value) override { At(pszKey).Uint(value); }
  void Text(const char* pszKey, std::string_view strBytes) override { At(pszKey).Text(strBytes); }
  void String(const char* pszKey, std::string_view strUtf8) override { At(pszKey).String(strUtf8); }
  void Hex(const char* pszKey, const uint8_t* pBytes, size_t nCount) override { At(pszKey).Hex(pBytes, nCount); }
  void BeginList(const char* pszKey) override { At(pszKey).BeginArray(); }
  void EndList() override { m_json.EndArray(); }
  void BeginGroup() override { m_json.BeginObject(); }
  void EndGroup() override { m_json.EndObject(); }

 private:
  JsonWriter& At(const char* pszKey) { return pszKey != nullptr ? m_json.Key(pszKey) : m_json; }

  JsonWriter& m_json;
};

}  // namespace tovdump
