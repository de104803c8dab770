// Shared pieces of the engine adapters: safe JSON input, field reading that
// tolerates every wrong type, a small JSON writer, and address helpers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "proxy/engines/engine.h"
#include "proxy/engines/json_doc.h"

namespace dw::proxy::detail {

inline constexpr std::int64_t max_safe_integer = (std::int64_t{1} << 53) - 1;

Failure fail(FailureKind kind, std::string message);

// The status of an answer, judged before its body: 404 is gone (threads) or
// not_found, an HTML page with 403/503 (or any answer with a browser check in
// it) a challenge, other statuses outside 200-299 a status failure.
std::optional<Failure> check_status(const SiteContext& site, const Request& req, const Answer& a);

// Whether a body that should be data is an HTML page, and whether it reads as
// an anti-bot check.
bool looks_like_html(std::string_view body);
bool looks_like_challenge(std::string_view body);

// Reads a JSON answer: size cap, depth cap, invalid UTF-8 in strings
// replaced, HTML detected. Never throws. The document points into `body`.
std::variant<JsonDoc, Failure> parse_json(const SiteContext& site, std::string_view body);

class JsonWriter;

// A JSON answer translated: `body` parsed (parse_json), its data taken out of
// a wrapper by `data_of` (none: the document itself), then written by
// `write(data, writer)` into a writer of `reserve` bytes, whose text is the
// translation. `write` returns null, or what the source sent instead of its
// shape ("a catalog that is not a list of pages"), which fails it.
using DataOf = std::variant<JsonValue, Failure> (*)(const SiteContext&, const JsonValue&);
using WriteAnswer = std::function<const char*(const JsonValue& data, JsonWriter& w)>;
Translation translate_json(const SiteContext& site, std::string_view body, std::size_t reserve, DataOf data_of,
                           const WriteAnswer& write);

// Field access: the value when it has a usable type, none otherwise.
std::optional<std::string_view> str(const JsonValue& o, std::string_view key);
std::optional<std::int64_t> integer(const JsonValue& v);  // numbers and decimal texts within +-(2^53-1)
std::optional<std::int64_t> integer_text(std::string_view t);  // a decimal text within +-(2^53-1)
std::optional<std::int64_t> int_field(const JsonValue& o, std::string_view key);
std::optional<std::int64_t> count_field(const JsonValue& o, std::string_view key);  // >= 0
std::optional<std::int64_t> post_number(const JsonValue& o, std::string_view key);   // 1 .. 2^53-1
bool flag(const JsonValue& o, std::string_view key);  // true, non-zero numbers, "1", "true"
std::optional<JsonValue> array(const JsonValue& o, std::string_view key);
std::optional<JsonValue> object(const JsonValue& o, std::string_view key);

// A JSON text builder for the answers: keys and strings are escaped, invalid
// UTF-8 in them replaced.
class JsonWriter {
 public:
  explicit JsonWriter(std::size_t reserve = 0) { out_.reserve(reserve); }
  void begin_object() { sep(); out_ += '{'; first_ = true; }
  void end_object() { out_ += '}'; first_ = false; }
  void begin_array() { sep(); out_ += '['; first_ = true; }
  void end_array() { out_ += ']'; first_ = false; }
  void key(std::string_view k);
  void value(std::string_view s);
  void value(const char* s) { value(std::string_view(s)); }
  void value(const std::string& s) { value(std::string_view(s)); }
  void value(std::int64_t n);
  void value(std::uint64_t n);
  void value(int n) { value(static_cast<std::int64_t>(n)); }
  void value(bool b);
  void raw(std::string_view json_text) { sep(); out_ += json_text; }
  // key + value in one
  template <typename T>
  void field(std::string_view k, const T& v) { key(k); value(v); }
  void flag_field(std::string_view k, bool set) { if (set) { key(k); value(1); } }
  std::string take() { return std::move(out_); }

 private:
  void sep() {
    if (after_key_) { after_key_ = false; return; }
    if (!first_) out_ += ',';
    first_ = false;
  }
  std::string out_;
  bool first_ = true;
  bool after_key_ = false;
};

// Appends `s` as a JSON string literal (quotes included).
void append_json_string(std::string& out, std::string_view s);

// Percent-encodes a path segment (everything but unreserved characters).
std::string encode_segment(std::string_view s);

// Whether a board id can be put in an upstream path: 1-64 bytes, no "/",
// "\\", "?", "#", "%", white space or control characters, not "." or "..".
bool valid_board_id(std::string_view b);

// A file path a source names on its own host: "/..." without "..", control
// characters, white space, "\\" or a second leading "/". An absolute
// "http(s)://host/..." address gives its path. None when unusable.
std::optional<std::string> site_path(std::string_view address);

// A file extension as 4chan writes it: "." and 1-8 ASCII letters or digits.
bool valid_ext(std::string_view ext);

// Unix seconds of an ISO 8601 time ("2019-06-01T16:10:01.564Z", offsets allowed).
std::optional<std::int64_t> iso_time(std::string_view s);
// Unix seconds of a civil date and time (UTC).
std::optional<std::int64_t> civil_seconds(int y, int mo, int d, int h, int mi, int s);

// Thumbnail size fitted into a box, for engines that give none.
void fit_thumbnail(std::int64_t w, std::int64_t h, std::int64_t box, std::int64_t& tn_w, std::int64_t& tn_h);

// Per-engine translations, dispatched by `translate`.
Translation fourchan_boards(const SiteContext&, const Answer&);
Translation fourchan_catalog(const SiteContext&, const Request&, const Answer&);
Translation fourchan_thread(const SiteContext&, const Request&, const Answer&);
Translation vichan_boards(const SiteContext&, const Answer*);
Translation vichan_catalog(const SiteContext&, const Request&, const Answer&);
Translation vichan_thread(const SiteContext&, const Request&, const Answer&);
Translation lynxchan_boards(const SiteContext&, const Answer&);
Translation lynxchan_catalog(const SiteContext&, const Request&, const Answer&);
Translation lynxchan_thread(const SiteContext&, const Request&, const Answer&);
Translation futaba_boards_answer(const SiteContext&);
Translation futaba_catalog(const SiteContext&, const Request&, const Answer& html);
Translation futaba_thread(const SiteContext&, const Request&, const Answer& html, const Answer& replies);

}  // namespace dw::proxy::detail
