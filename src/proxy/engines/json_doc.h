// A JSON text read once into a flat list of its values, for the adapters to
// look at without building a tree: each value points into the text (strings
// with escapes or broken UTF-8 are decoded once, into the document), numbers
// keep their text and are read when asked. It reads what json::parse reads
// (RFC 8259, strict, nesting bounded) and gives the same values: a repeated
// key's last value, numbers as nlohmann reads them, invalid UTF-8 in strings
// replaced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dw::proxy::detail {

class JsonDoc;

class JsonValue {
 public:
  enum class Kind : std::uint8_t { none, null, boolean, number, string, array, object };

  JsonValue() = default;
  Kind kind() const;
  explicit operator bool() const { return doc_ != nullptr; }
  bool is_null() const { return kind() == Kind::null; }
  bool is_boolean() const { return kind() == Kind::boolean; }
  bool is_number() const { return kind() == Kind::number; }
  bool is_string() const { return kind() == Kind::string; }
  bool is_array() const { return kind() == Kind::array; }
  bool is_object() const { return kind() == Kind::object; }

  bool boolean() const;            // true for `true`
  std::string_view string() const; // a string's text, decoded (empty for other kinds)
  std::string_view text() const;   // a number's text as written

  // Numbers as nlohmann reads them: an integer that fits 64 bits (signed when
  // negative), otherwise a double.
  struct Number {
    enum class Type { signed_integer, unsigned_integer, floating } type;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
  };
  Number number() const;

  // Arrays: elements; objects: member values. In the text's order.
  std::size_t size() const;
  bool empty() const { return size() == 0; }
  JsonValue operator[](std::size_t index) const;  // an array's element (linear in index)
  // An object's value for `key` (the last one when repeated); none otherwise.
  JsonValue find(std::string_view key) const;

  class iterator {
   public:
    iterator(const JsonDoc* doc, std::uint32_t node, bool object) : doc_(doc), node_(node), object_(object) {}
    JsonValue operator*() const { return JsonValue(doc_, object_ ? node_ + 1 : node_); }
    iterator& operator++();
    bool operator==(const iterator& o) const { return node_ == o.node_; }
    bool operator!=(const iterator& o) const { return node_ != o.node_; }
    std::string_view key() const;  // objects: this member's key

   private:
    const JsonDoc* doc_;
    std::uint32_t node_;
    bool object_;
  };
  iterator begin() const;
  iterator end() const;

 private:
  friend class JsonDoc;
  JsonValue(const JsonDoc* doc, std::uint32_t node) : doc_(doc), node_(node) {}
  const JsonDoc* doc_ = nullptr;
  std::uint32_t node_ = 0;
};

class JsonDoc {
 public:
  enum class Error { none, invalid, too_deep };

  // Reads `text` (no BOM, no size check: the caller's). Nesting past
  // `max_depth` arrays and objects is an error.
  static JsonDoc read(std::string_view text, int max_depth);

  Error error() const { return error_; }
  // Whether a string's bytes were not UTF-8 and were replaced: otherwise the
  // whole text is UTF-8 (all outside strings is ASCII).
  bool repaired_text() const { return repaired_; }
  JsonValue root() const { return error_ == Error::none ? JsonValue(this, 0) : JsonValue(); }

  // The lists' room is kept for the next document: pages touched once are
  // not asked of the system again for every answer.
  ~JsonDoc();
  JsonDoc(JsonDoc&&) noexcept = default;
  JsonDoc& operator=(JsonDoc&&) noexcept = default;
  JsonDoc(const JsonDoc&) = delete;
  JsonDoc& operator=(const JsonDoc&) = delete;

 private:
  friend class JsonValue;
  friend class JsonValue::iterator;
  friend class Reader;
  JsonDoc() = default;

  struct Node {
    // strings, numbers: offset of the text (decoded strings: in `decoded_`);
    // objects: of their first member in `members_`
    std::uint32_t begin = 0;
    std::uint32_t len = 0;    // strings, numbers: length; arrays, objects: elements or members
    std::uint32_t next = 0;   // the node after this value; keys: a tag of the key for quick lookups
    JsonValue::Kind kind = JsonValue::Kind::null;
    bool decoded = false;
    bool truth = false;
  };
  std::string_view text_of(const Node& n) const {
    return n.decoded ? std::string_view(decoded_).substr(n.begin, n.len) : text_.substr(n.begin, n.len);
  }

  // An object's members side by side, for lookups: the key's tag and node.
  struct Member {
    std::uint32_t tag;
    std::uint32_t key;
  };

  struct Spare;
  static Spare& spare();

  std::string_view text_;
  std::string decoded_;
  std::vector<Node> nodes_;
  std::vector<Member> members_;
  Error error_ = Error::invalid;
  bool repaired_ = false;
};

// The tag a key node keeps: its length and three of its bytes.
inline std::uint32_t json_key_tag(std::string_view k) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(k[i])); };
  if (k.empty()) return 0;
  return (static_cast<std::uint32_t>(k.size() & 0xFF) << 24) | (b(0) << 16) | (b(k.size() / 2) << 8) | b(k.size() - 1);
}

}  // namespace dw::proxy::detail
