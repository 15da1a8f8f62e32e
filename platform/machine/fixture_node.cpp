/*
 * Implements the checked reads of a fixture value. A FixtureNode points at one JSON value and also
 * carries the whole document and the target code page, which Child copies into each derived node.
 * Each read checks the JSON kind first. On a mismatch, Fail throws a FixtureError whose path
 * PointerTo finds by searching the document for the value's address.
 */
#include "platform/machine/fixture_node.h"

#include <limits>

#include "win32_api.h"

namespace tov::machine {

namespace {

// A member name as a JSON pointer token: "~" and "/" are escaped.
std::string PointerToken(const std::string& name) {
  // Escapes as in a JSON Pointer: "a/b~c" becomes "a~1b~0c".
  std::string out;
  for (char c : name) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // -1 marks a character that is not a hex digit; Hex uses -2 for a digit that is missing.
  return -1;
}

// The JSON pointer of `target` within `document`. Nodes keep no path of their
// own (every level would copy its parent's), so the document is walked for it,
// with a stack of its own rather than the C++ stack: a fixture may nest as
// deep as it likes.
std::string PointerTo(const nlohmann::ordered_json& document, const nlohmann::ordered_json* target) {
  struct Level {
    const nlohmann::ordered_json* node;
    size_t next;  // the index of the next child to visit; the one visited is next - 1
  };
  std::vector<Level> levels{{&document, 0}};
  // Depth-first search by address. Each level's next minus one is the child it descended into, so
  // once the target is on top, the levels spell out its path.
  while (levels.back().node != target) {
    Level& top = levels.back();
    const nlohmann::ordered_json& node = *top.node;
    if (!node.is_structured() || top.next >= node.size()) {
      levels.pop_back();
      if (levels.empty()) return "";  // not in the document: cannot happen
      continue;
    }
    size_t index = top.next++;
    // An object's children are taken by position from ordered_json's insertion-ordered storage, so
    // the same index later yields the member's name.
    const nlohmann::ordered_json* child =
        node.is_object() ? &(node.get_ref<const nlohmann::ordered_json::object_t&>().begin() + index)->second
                         : &node[index];
    levels.push_back(Level{child, 0});
  }
  std::string path;
  // The last level is the target itself and adds no token: a target at document["devices"]["root"]
  // gives "/devices/root".
  for (size_t i = 0; i + 1 < levels.size(); ++i) {
    const nlohmann::ordered_json& node = *levels[i].node;
    size_t index = levels[i].next - 1;
    path += "/";
    path += node.is_object()
                ? PointerToken((node.get_ref<const nlohmann::ordered_json::object_t&>().begin() + index)->first)
                : std::to_string(index);
  }
  return path;
}

}  // namespace

std::string FixtureNode::Path() const { return PointerTo(*document_, json_); }

void FixtureNode::Fail(const std::string& what) const { throw FixtureError(Path(), what); }

void FixtureNode::Expect(bool ok, const char* what) const {
  // For instance: expected a string, found number.
  if (!ok) Fail(std::string("expected ") + what + ", found " + json_->type_name());
}

FixtureNode FixtureNode::Child(const nlohmann::ordered_json& json) const {
  FixtureNode child = *this;
  child.json_ = &json;
  return child;
}

std::string FixtureNode::ToCodePage(const std::string& utf8, const FixtureNode& where) const {
  // UTF-8 needs no conversion, and an empty text has nothing to check.
  if (code_page_ == CP_UTF8 || utf8.empty()) return utf8;
  // The parser has checked the UTF-8; what remains is whether every character
  // exists in the machine's code page.
  int n = static_cast<int>(utf8.size());
  // n is enough for the UTF-16 buffer, since a UTF-8 text never has more UTF-16 units than bytes.
  // A code-page result longer than n bytes makes the conversion return 0, so it fails as not
  // representable.
  std::u16string wide(static_cast<size_t>(n), u'\0');
  int wn = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, wide.data(), n);
  std::string out(static_cast<size_t>(n), '\0');
  BOOL lossy = FALSE;
  int bn = wn <= 0 ? 0
                   : WideCharToMultiByte(code_page_, 0, wide.data(), wn, out.data(), n, nullptr,
                                         &lossy);
  // lossy is set when a character had to be replaced by the code page's default character.
  if (bn <= 0 || lossy) {
    where.Fail("text \"" + utf8 + "\" is not representable in code page " +
               std::to_string(code_page_));
  }
  out.resize(static_cast<size_t>(bn));
  return out;
}

std::string FixtureNode::Text() const {
  Expect(json_->is_string(), "a string");
  return ToCodePage(json_->get<std::string>(), *this);
}

std::string FixtureNode::Word() const {
  Expect(json_->is_string(), "a string");
  return json_->get<std::string>();
}

uint64_t FixtureNode::Uint64() const {
  // A signed integer is accepted only when it is not negative; a float such as 3.0 is refused as
  // not an integer.
  Expect(json_->is_number_integer() && (json_->is_number_unsigned() || json_->get<int64_t>() >= 0),
         "a whole number from 0");
  return json_->get<uint64_t>();
}

uint32_t FixtureNode::Uint32() const {
  uint64_t v = Uint64();
  if (v > std::numeric_limits<uint32_t>::max()) {
    // For instance, 4294967296 passes Uint64 but fails here.
    Fail("number " + std::to_string(v) + " is above 4294967295");
  }
  return static_cast<uint32_t>(v);
}

bool FixtureNode::Flag() const {
  if (!json_->is_boolean()) Fail("expected true or false");
  return json_->get<bool>();
}

uint32_t FixtureNode::Named(const NamedValue* table, size_t count, const char* what) const {
  // A number bypasses the table, so any 32-bit value is taken; a name must match an entry exactly,
  // compared as UTF-8.
  if (json_->is_number()) return Uint32();
  std::string name = Word();
  for (size_t i = 0; i < count; ++i) {
    if (name == table[i].name) return table[i].value;
  }
  Fail("unknown " + std::string(what) + " \"" + name + "\"");
}

int64_t FixtureNode::Int64() const {
  Expect(json_->is_number_integer(), "a whole number");
  // Only an unsigned value can exceed int64_t; any signed one already fits.
  if (json_->is_number_unsigned() &&
      json_->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    Fail("number is too large");
  }
  return json_->get<int64_t>();
}

std::vector<uint8_t> FixtureNode::Hex() const {
  std::string text = Word();
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    int high = HexDigit(text[i]);
    int low = i + 1 < text.size() ? HexDigit(text[i + 1]) : -2;
    // Digits are read in pairs, with blanks allowed only between pairs: "0A 1b" gives 0x0A, 0x1B;
    // "0 A" fails on the blank at offset 1; "ABC" fails as odd.
    if (high < 0 || low == -1) {
      size_t bad = high < 0 ? i : i + 1;
      Fail("bad hex digit '" + std::string(1, text[bad]) + "' at offset " + std::to_string(bad));
    }
    if (low == -2) Fail("odd number of hex digits");
    bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    i += 2;
  }
  return bytes;
}

std::vector<std::pair<std::string, FixtureNode>> FixtureNode::Members() const {
  Expect(json_->is_object(), "an object");
  std::vector<std::pair<std::string, FixtureNode>> members;
  for (const auto& item : json_->items()) {
    FixtureNode child = Child(item.value());
    // A member name is converted like a text; a name the code page cannot hold fails at that
    // member's value.
    members.emplace_back(ToCodePage(item.key(), child), child);
  }
  return members;
}

std::vector<FixtureNode> FixtureNode::Elements() const {
  Expect(json_->is_array(), "an array");
  std::vector<FixtureNode> elements;
  for (size_t i = 0; i < json_->size(); ++i) {
    elements.push_back(Child((*json_)[i]));
  }
  return elements;
}

std::optional<FixtureNode> FixtureNode::Find(std::string_view name) const {
  Expect(json_->is_object(), "an object");
  auto it = json_->find(std::string(name));
  if (it == json_->end()) return std::nullopt;
  return Child(*it);
}

void FixtureNode::AllowOnly(std::initializer_list<std::string_view> allowed) const {
  Expect(json_->is_object(), "an object");
  for (const auto& item : json_->items()) {
    bool known = false;
    for (std::string_view name : allowed) known = known || item.key() == name;
    if (known) continue;
    std::string list;
    for (std::string_view name : allowed) list += (list.empty() ? "" : ", ") + std::string(name);
    // The first unknown member fails at its own path, listing the allowed names in the order
    // given.
    Child(item.value()).Fail("unknown member (expected: " + list + ")");
  }
}

}  // namespace tov::machine
