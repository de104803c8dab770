/*
 * Turns JSON text into one flat list of nodes in a single pass, then answers questions about
 * values by moving through that list by index. A container's children follow its node directly,
 * and the `next` of each value gives the index just past it, so a whole subtree is skipped in one
 * step. In an object, key and value nodes alternate, and a key's `next` holds a tag in place of a
 * link. `JsonDoc::read()` borrows the shared spare lists and runs the reader, and the destructor
 * may hand the lists back. Values hold a pointer to their document, and the document holds a view
 * of the caller's text, so both must stay in place while values are used.
 */
#include "proxy/engines/json_doc.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "proxy/engines/bytes.h"
#include "proxy/engines/text_encoding.h"

namespace dw::proxy::detail {

namespace {

using Kind = JsonValue::Kind;

// Gives -1 for a character that is no hex digit, which `hex4()` takes as a broken escape.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits a code point into six-bit groups behind a lead byte: 0x3042 becomes E3 81 82. Surrogates
// must be joined or refused before this point, since nothing here checks for them.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Where a number too large or too small for a double goes, as strtod takes
// it: the magnitude of its first significant digit decides infinity or zero.
double out_of_range(std::string_view t) {
  const bool negative = !t.empty() && t[0] == '-';
  std::size_t i = negative ? 1 : 0;
  // The power of ten of the first significant digit: "12345e400" starts at 4 and ends at 404, so
  // it goes to infinity.
  std::int64_t magnitude = 0;
  bool seen = false;
  std::int64_t int_digits = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    if (seen || t[i] != '0') {
      seen = true;
      ++int_digits;
    }
  }
  if (seen) {
    magnitude = int_digits - 1;
  } else if (i < t.size() && t[i] == '.') {
    std::int64_t zeros = 0;
    for (++i; i < t.size() && t[i] == '0'; ++i) ++zeros;
    // Zeros after the point push the first digit down: "0.001e-400" has two of them, starts at -3
    // and ends at -403, so it goes to zero.
    magnitude = -(zeros + 1);
  }
  while (i < t.size() && t[i] != 'e' && t[i] != 'E') ++i;
  if (i < t.size()) {
    ++i;
    bool neg_exp = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg_exp = t[i++] == '-';
    std::int64_t e = 0;
    // The cap keeps an exponent of any length from overflowing `e`, and is far beyond what a
    // double can hold either way.
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) e = std::min<std::int64_t>(e * 10 + (t[i] - '0'), 1'000'000'000);
    magnitude += neg_exp ? -e : e;
  }
  const double v = magnitude >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -v : v;
}

// A number's text as a double, correctly rounded; out of range: infinity or zero.
double to_double(std::string_view t) {
  double d = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), d);
  // `from_chars` reports the same error for too large and too small and leaves `d` alone, so the
  // text itself has to tell which it was.
  if (r.ec == std::errc::result_out_of_range) return out_of_range(t);
  return d;
}

// A key tag's bit in its object's mask.
std::uint64_t tag_bit(std::uint32_t tag) { return std::uint64_t{1} << ((tag * 0x9E3779B1u) >> 26); }

}  // namespace

// The reader: one pass over the text with a stack of open arrays and objects.
class Reader {
 public:
  Reader(std::string_view text, JsonDoc& doc, int max_depth) : t_(text), doc_(doc), max_depth_(max_depth) {}

  // Alternates between two states: a value is due, or a value has just ended. Open containers are
  // kept on `open` as indices, because `nodes` may move when it grows.
  JsonDoc::Error run() {
    auto& nodes = doc_.nodes_;
    // Room reserved is only touched as it fills: generous guesses cost no
    // more than they use, and spare the copies of growing.
    nodes.reserve(t_.size() / 8 + 16);
    doc_.members_.reserve(t_.size() / 16 + 16);
    doc_.decoded_.reserve(t_.size() + 16);
    std::vector<std::uint32_t> open;
    for (;;) {
      // A value is due.
      skip_space();
      if (pos_ >= t_.size()) return JsonDoc::Error::invalid;
      const char c = t_[pos_];
      if (c == '{' || c == '[') {
        // Checked before the node is added, and for empty containers too: with `max_depth` 1,
        // "[[]]" stops at the second bracket.
        if (static_cast<int>(open.size()) >= max_depth_) return JsonDoc::Error::too_deep;
        const auto index = static_cast<std::uint32_t>(nodes.size());
        nodes.push_back({0, 0, 0, c == '{' ? Kind::object : Kind::array, false, false});
        ++pos_;
        skip_space();
        // An empty container ends here and never reaches the stack. Its `len` stays 0 and it gets
        // no mask entry in `members_`, so `find()` must test the length before looking there.
        if (pos_ < t_.size() && t_[pos_] == (c == '{' ? '}' : ']')) {
          ++pos_;
          nodes[index].next = index + 1;
          nodes[index].begin = static_cast<std::uint32_t>(doc_.members_.size());
        } else {
          open.push_back(index);
          // The first key is read here and later ones after each comma, so the outer loop finds a
          // value due in both cases.
          if (c == '{' && !key()) return JsonDoc::Error::invalid;
          continue;
        }
      } else if (!scalar(c)) {
        return JsonDoc::Error::invalid;
      }
      // After a value: the next one of its array or object, or its end.
      for (;;) {
        skip_space();
        // With nothing open, the value just read was the root, and only white space may follow it.
        if (open.empty()) return pos_ == t_.size() ? JsonDoc::Error::none : JsonDoc::Error::invalid;
        if (pos_ >= t_.size()) return JsonDoc::Error::invalid;
        // This reference must not be used after `key()`, which adds a node and may move the list.
        JsonDoc::Node& top = nodes[open.back()];
        const char d = t_[pos_++];
        if (d == ',') {
          // A comma counts the value before it and the closing bracket counts the last: "[1,2,3]"
          // gives 2 + 1. After a comma a value is due, so "[1,]" fails in `scalar()`.
          ++top.len;
          if (top.kind == Kind::object && !key()) return JsonDoc::Error::invalid;
          break;
        }
        if (d != (top.kind == Kind::object ? '}' : ']')) return JsonDoc::Error::invalid;
        ++top.len;
        // Everything inside the container has been added by now, so the list's end is the index
        // after it. It must be set before `list_members()`, which uses it as its stop. In
        // {"a":1,"b":[2]} the object is node 0 and its `next` is 6.
        top.next = static_cast<std::uint32_t>(nodes.size());
        if (top.kind == Kind::object) list_members(open.back());
        open.pop_back();
      }
    }
  }

 private:
  // A closed object's members into the document's member list.
  void list_members(std::uint32_t object) {
    auto& nodes = doc_.nodes_;
    auto& members = doc_.members_;
    // Objects are listed as they close, inner before outer, so the entries of one object stay side
    // by side even when others are nested in it.
    nodes[object].begin = static_cast<std::uint32_t>(members.size());
    // First a mask of the keys' tags (a key whose bit is clear is not there),
    // then the members.
    const std::size_t head = members.size();
    members.push_back({0, 0});
    std::uint64_t mask = 0;
    const std::uint32_t stop = nodes[object].next;
    // `c` stands on a key and `c + 1` on its value, whose `next` is the following key. Nested
    // values are stepped over whole.
    for (std::uint32_t c = object + 1; c < stop; c = nodes[c + 1].next) {
      members.push_back({nodes[c].next, c});
      mask |= tag_bit(nodes[c].next);
    }
    // The 64-bit mask fills the two 32-bit halves of an ordinary entry, low half in `tag`;
    // `find()` joins them in the same order.
    members[head] = {static_cast<std::uint32_t>(mask), static_cast<std::uint32_t>(mask >> 32)};
  }

  void skip_space() {
    while (pos_ < t_.size()) {
      const char c = t_[pos_];
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
      ++pos_;
    }
  }

  // A member's key and its ':'.
  bool key() {
    skip_space();
    if (pos_ >= t_.size() || t_[pos_] != '"' || !string()) return false;
    JsonDoc::Node& k = doc_.nodes_.back();
    // `string()` has just added the key's node at the back. The tag is made from the decoded text,
    // so a key written with escapes gets the same tag as one written plainly.
    k.next = json_key_tag(doc_.text_of(k));
    skip_space();
    if (pos_ >= t_.size() || t_[pos_] != ':') return false;
    ++pos_;
    return true;
  }

  bool scalar(char c) {
    auto& nodes = doc_.nodes_;
    const auto index = static_cast<std::uint32_t>(nodes.size());
    if (c == '"') {
      if (!string()) return false;
      // `push_string()` leaves `next` at 0 because it serves keys as well; for a value the link is
      // filled in here.
      nodes.back().next = index + 1;
      return true;
    }
    if (c == '-' || (c >= '0' && c <= '9')) return number(index);
    const auto literal = [&](std::string_view word, Kind kind, bool truth) {
      // Only the word itself is compared. In "truex" the "x" is left for `run()`, which accepts
      // nothing but a comma, a closing bracket or the end.
      if (t_.substr(pos_, word.size()) != word) return false;
      pos_ += word.size();
      nodes.push_back({0, 0, index + 1, kind, false, truth});
      return true;
    };
    if (c == 't') return literal("true", Kind::boolean, true);
    if (c == 'f') return literal("false", Kind::boolean, false);
    if (c == 'n') return literal("null", Kind::null, false);
    return false;
  }

  bool number(std::uint32_t index) {
    const std::size_t start = pos_;
    const auto digits = [&] {
      const std::size_t from = pos_;
      while (pos_ < t_.size() && t_[pos_] >= '0' && t_[pos_] <= '9') ++pos_;
      return pos_ > from;
    };
    if (t_[pos_] == '-') ++pos_;
    if (pos_ >= t_.size()) return false;
    // A leading zero stands alone: "012" is read as "0", and `run()` then refuses the "1" that
    // follows.
    if (t_[pos_] == '0') {
      ++pos_;
    } else if (!digits()) {
      return false;
    }
    bool fraction = false;
    if (pos_ < t_.size() && t_[pos_] == '.') {
      ++pos_;
      if (!digits()) return false;
      fraction = true;
    }
    if (pos_ < t_.size() && (t_[pos_] == 'e' || t_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < t_.size() && (t_[pos_] == '+' || t_[pos_] == '-')) ++pos_;
      if (!digits()) return false;
      fraction = true;
    }
    // A number past a double's range is no number (as nlohmann has it); an
    // integer of up to 19 digits never is.
    if ((fraction || pos_ - start > 20) && std::isinf(to_double(t_.substr(start, pos_ - start)))) return false;
    // `truth` marks a number written with a fraction or an exponent.
    doc_.nodes_.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(pos_ - start), index + 1,
                           Kind::number, false, fraction});
    return true;
  }

  // A string at '"': its node, pointing into the text when nothing in it
  // needs decoding.
  bool string() {
    const std::size_t start = ++pos_;
    bool wide = false;
    while (pos_ < t_.size()) {
      // Long runs go eight bytes at a time. On false, `pos_` is on a byte to be looked at or fewer
      // than eight bytes remain, and the table below decides byte by byte.
      if (skip_plain(wide)) continue;
      const std::uint8_t stop = bytes::json_string_stops[static_cast<unsigned char>(t_[pos_])];
      if (!stop) {
        ++pos_;
        continue;
      }
      if (stop == 2) {
        wide = true;
        ++pos_;
        continue;
      }
      const char c = t_[pos_];
      if (c == '"') {
        const std::string_view raw = t_.substr(start, pos_ - start);
        ++pos_;
        // UTF-8 is checked once for the whole string, and only if a byte past ASCII was seen.
        if (wide && !valid_utf8(raw)) {
          const auto at = static_cast<std::uint32_t>(doc_.decoded_.size());
          doc_.repaired_ = true;
          doc_.decoded_ += repair_utf8(raw);
          push_string(at, doc_.decoded_.size() - at, true);
        } else {
          push_string(static_cast<std::uint32_t>(start), raw.size(), false);
        }
        return true;
      }
      // Nothing has been copied so far, so the decoder gets the string's start and takes in the
      // text before this backslash as its first run.
      if (c == '\\') return escaped_string(start);
      return false;  // a control character
    }
    return false;
  }

  // Skips eight bytes of a string when none of them ends a plain run, or
  // up to the first that does; bytes past ASCII set `wide`.
  bool skip_plain(bool& wide) {
    if (pos_ + 8 > t_.size()) return false;
    const std::uint64_t v = bytes::load(t_.data() + pos_);
    const std::uint64_t stops = bytes::any_byte(v, '"') | bytes::any_byte(v, '\\') | bytes::any_control(v);
    // This looks at all eight bytes, including those after a stop. At worst that costs a needless
    // UTF-8 check, and those bytes are read again once `pos_` has passed the stop.
    wide = wide || bytes::any_high(v);
    if (stops) {
      pos_ += bytes::before_first(stops);  // onto the byte that ends the run
      return false;
    }
    pos_ += 8;
    return true;
  }

  void push_string(std::uint32_t begin, std::size_t len, bool decoded) {
    doc_.nodes_.push_back({begin, static_cast<std::uint32_t>(len), 0, Kind::string, decoded, false});
  }

  // The rest of a string with escapes, decoded into the document from `start`.
  bool escaped_string(std::size_t start) {
    std::string& out = doc_.decoded_;
    const auto at = static_cast<std::uint32_t>(out.size());
    bool wide = true;  // the run before the first escape is not known to be ASCII
    // Copies one run between escapes, checking its UTF-8 on its own, then clears `wide` for the
    // next. An escape is ASCII, so a valid multi-byte character cannot be split between two runs.
    const auto plain = [&](std::size_t from, std::size_t to) {
      const std::string_view raw = t_.substr(from, to - from);
      if (!wide || valid_utf8(raw)) {
        out.append(raw);
      } else {
        doc_.repaired_ = true;
        out += repair_utf8(raw);
      }
      wide = false;
    };
    std::size_t run = start;
    while (pos_ < t_.size()) {
      if (skip_plain(wide)) continue;
      const char c = t_[pos_];
      const std::uint8_t stop = bytes::json_string_stops[static_cast<unsigned char>(c)];
      // 1 marks a byte that ends a run: a quote, a backslash or, refused below, a control
      // character.
      if (stop != 1) {
        wide = wide || stop == 2;
        ++pos_;
        continue;
      }
      if (c == '"') {
        plain(run, pos_);
        ++pos_;
        push_string(at, out.size() - at, true);
        return true;
      }
      if (c != '\\') return false;
      plain(run, pos_);
      // Steps over the backslash; a text that ends right after it is invalid.
      if (++pos_ >= t_.size()) return false;
      switch (t_[pos_++]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::uint32_t cp = 0;
          if (!hex4(cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            std::uint32_t low = 0;
            if (t_.substr(pos_, 2) != "\\u") return false;
            pos_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;
          }
          append_utf8(out, cp);
          break;
        }
        default: return false;
      }
      run = pos_;
    }
    return false;
  }

  // Adds digits onto `cp`, so the caller must pass it in as zero.
  bool hex4(std::uint32_t& cp) {
    if (pos_ + 4 > t_.size()) return false;
    for (int k = 0; k < 4; ++k) {
      const int h = hex_digit(t_[pos_++]);
      if (h < 0) return false;
      cp = cp * 16 + static_cast<std::uint32_t>(h);
    }
    return true;
  }

  std::string_view t_;
  JsonDoc& doc_;
  int max_depth_;
  std::size_t pos_ = 0;
};

// Room kept between documents, one set for the process (the proxy's
// workers take turns with it), up to a bound for the three lists together
// (a 3,000-post thread takes about 4 MiB).
struct JsonDoc::Spare {
  static constexpr std::size_t max_bytes = 6u << 20;
  std::mutex mu;
  std::vector<Node> nodes;
  std::vector<Member> members;
  std::string decoded;
};

JsonDoc::Spare& JsonDoc::spare() {
  static Spare s;
  return s;
}

JsonDoc::~JsonDoc() {
  // Room is measured by capacity, since clearing the lists keeps their memory. Above the bound it
  // is freed with the document, so one huge answer does not hold on to it.
  const std::size_t bytes = nodes_.capacity() * sizeof(Node) + members_.capacity() * sizeof(Member) + decoded_.capacity();
  if (bytes == 0 || bytes > Spare::max_bytes) return;
  nodes_.clear();
  members_.clear();
  decoded_.clear();
  Spare& s = spare();
  std::lock_guard lock(s.mu);
  // The larger room stays.
  if (s.nodes.capacity() * sizeof(Node) + s.members.capacity() * sizeof(Member) + s.decoded.capacity() >= bytes) return;
  // After the swap this document owns the smaller room, which is freed once the lock has been
  // released.
  s.nodes.swap(nodes_);
  s.members.swap(members_);
  s.decoded.swap(decoded_);
}

JsonDoc JsonDoc::read(std::string_view text, int max_depth) {
  JsonDoc doc;
  {
    Spare& spare = JsonDoc::spare();
    std::lock_guard lock(spare.mu);
    // Taking the lists leaves the spare empty, so a second document read meanwhile begins with
    // room of its own and never shares these.
    doc.nodes_.swap(spare.nodes);
    doc.members_.swap(spare.members);
    doc.decoded_.swap(spare.decoded);
  }
  doc.nodes_.clear();
  doc.members_.clear();
  doc.decoded_.clear();
  doc.text_ = text;
  // Offsets are 32 bits wide. A text too long for them returns with `error_` still at its initial
  // `invalid`.
  if (text.size() >= std::numeric_limits<std::uint32_t>::max()) return doc;
  doc.error_ = Reader(text, doc, max_depth).run();
  if (doc.error_ != Error::none) {
    doc.nodes_.clear();
    doc.decoded_.clear();
    doc.members_.clear();
  }
  return doc;
}

JsonValue::Kind JsonValue::kind() const { return doc_ ? doc_->nodes_[node_].kind : Kind::none; }

// The kind is tested first because `truth` has another meaning on number nodes.
bool JsonValue::boolean() const { return is_boolean() && doc_->nodes_[node_].truth; }

std::string_view JsonValue::string() const {
  if (!is_string()) return {};
  return doc_->text_of(doc_->nodes_[node_]);
}

std::string_view JsonValue::text() const {
  if (!is_number()) return {};
  return doc_->text_of(doc_->nodes_[node_]);
}

JsonValue::Number JsonValue::number() const {
  Number n{Number::Type::floating};
  if (!is_number()) return n;
  const JsonDoc::Node& node = doc_->nodes_[node_];
  const std::string_view t = doc_->text_of(node);
  const char* end = t.data() + t.size();
  // Integers are tried exactly first. 18446744073709551615 fits `u`, while 18446744073709551616
  // fails the conversion and falls through to a double.
  if (!node.truth) {
    if (t[0] == '-') {
      const auto r = std::from_chars(t.data(), end, n.i);
      if (r.ec == std::errc() && r.ptr == end) {
        n.type = Number::Type::signed_integer;
        return n;
      }
    } else {
      const auto r = std::from_chars(t.data(), end, n.u);
      if (r.ec == std::errc() && r.ptr == end) {
        n.type = Number::Type::unsigned_integer;
        return n;
      }
    }
  }
  n.d = to_double(t);
  return n;
}

std::size_t JsonValue::size() const {
  const Kind k = kind();
  return k == Kind::array || k == Kind::object ? doc_->nodes_[node_].len : 0;
}

JsonValue JsonValue::operator[](std::size_t index) const {
  if (!is_array()) return {};
  // Elements vary in how many nodes they take, so the position cannot be computed and the siblings
  // are walked. An index past the end gives an empty value.
  for (auto it = begin(); it != end(); ++it) {
    if (index-- == 0) return *it;
  }
  return {};
}

JsonValue JsonValue::find(std::string_view key) const {
  if (!is_object()) return {};
  const JsonDoc::Node& object = doc_->nodes_[node_];
  if (object.len == 0) return JsonValue();
  const JsonDoc::Member* head = doc_->members_.data() + object.begin;
  const std::uint32_t tag = json_key_tag(key);
  const std::uint64_t mask = head->tag | (std::uint64_t{head->key} << 32);
  // A clear bit proves the key absent without looking at any member. A set bit proves nothing, as
  // different tags can share one.
  if (!(mask & tag_bit(tag))) return JsonValue();
  const JsonDoc::Member* members = head + 1;
  // From the last: a repeated key's last value.
  for (std::uint32_t i = object.len; i-- > 0;) {
    // Equal tags do not mean equal keys: "name" and "nome" agree in length and in first, middle
    // and last byte. The text is compared only after the tag matches.
    if (members[i].tag == tag && doc_->text_of(doc_->nodes_[members[i].key]) == key) {
      return JsonValue(doc_, members[i].key + 1);
    }
  }
  return JsonValue();
}

JsonValue::iterator JsonValue::begin() const {
  const Kind k = kind();
  // Other kinds give the same position for both ends, so a loop over them runs zero times. An
  // empty container does too, as its `next` is the node right after it.
  if (k != Kind::array && k != Kind::object) return end();
  return iterator(doc_, node_ + 1, k == Kind::object);
}

JsonValue::iterator JsonValue::end() const {
  const Kind k = kind();
  if (k != Kind::array && k != Kind::object) return iterator(doc_, 0, false);
  return iterator(doc_, doc_->nodes_[node_].next, k == Kind::object);
}

JsonValue::iterator& JsonValue::iterator::operator++() {
  // For an object the step goes through the value, because the key's own `next` is a tag and would
  // lead to an arbitrary node.
  node_ = doc_->nodes_[object_ ? node_ + 1 : node_].next;
  return *this;
}

std::string_view JsonValue::iterator::key() const {
  return object_ ? doc_->text_of(doc_->nodes_[node_]) : std::string_view();
}

}  // namespace dw::proxy::detail
