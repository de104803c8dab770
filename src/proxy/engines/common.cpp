/*
 * Groundwork for the site translations: it judges an answer's status, parses its JSON, reads
 * fields of uncertain type, writes JSON text and vets the ids, paths and times that sources send.
 * translate_json ties several of these together: parse_json yields a document or a Failure, an
 * optional step unwraps the data, and the caller's function writes it through a JsonWriter.
 * Unusable fields come back as an empty optional or false, unusable answers as a Failure. Apart
 * from JsonWriter, which carries its comma state from call to call, nothing here keeps state.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

#include "proxy/engines/bytes.h"
#include "proxy/engines/detail.h"
#include "proxy/engines/text_encoding.h"

namespace dw::proxy {

// Hashes a path to a number from 1 to 2^53-1, the range post_number accepts and a double holds
// exactly. The same path gives the same id each time; two paths could still share one.
std::uint64_t media_id(std::string_view path) {
  std::uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a, 64 bits
  for (const char c : path) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  h ^= h >> 29;  // spread the last bytes into the low bits kept below
  h &= (std::uint64_t{1} << 53) - 1;
  return h == 0 ? 1 : h;
}

}  // namespace dw::proxy

namespace dw::proxy::detail {

Failure fail(FailureKind kind, std::string message) { return Failure{kind, std::move(message)}; }

namespace {

// Copies at most `n` bytes, which bounds the cost of searching a large page; a shorter text is
// taken whole.
std::string lower_prefix(std::string_view s, std::size_t n) {
  std::string out(s.substr(0, std::min(n, s.size())));
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The byte order mark counts only at the very start: one that follows white space stays in the
// text.
std::string_view skip_space_and_bom(std::string_view s) {
  if (s.starts_with("\xEF\xBB\xBF")) s.remove_prefix(3);
  while (!s.empty() && (s[0] == ' ' || s[0] == '\t' || s[0] == '\r' || s[0] == '\n')) s.remove_prefix(1);
  return s;
}

// Searched for in text that lower_prefix has already lower-cased, so a marker written with a
// capital letter would never match.
constexpr std::array strong_markers = {
    "just a moment", "checking your browser", "cf-browser-verification", "cf-chl", "__cf_chl", "challenge-platform",
    "ddos-guard", "ddos protection", "verify you are human", "browser check", "bypassable", "hcaptcha", "turnstile"};

}  // namespace

bool looks_like_html(std::string_view body) {
  const auto s = skip_space_and_bom(body);
  return !s.empty() && s[0] == '<';
}

// One marker in the first 64 KiB is enough. check_status and parse_json ask only once the body is
// known to begin with '<', since posts in a JSON answer may contain the same words.
bool looks_like_challenge(std::string_view body) {
  const std::string head = lower_prefix(body, 64 * 1024);
  return std::any_of(strong_markers.begin(), strong_markers.end(),
                     [&](const char* m) { return head.find(m) != std::string::npos; });
}

namespace {

Failure challenge_failure(const SiteContext& site) {
  return fail(FailureKind::challenge,
              std::string(source_name(site.source)) + " answered with a browser check that Driftwell cannot pass.");
}

}  // namespace

// The page tests come before the 404 test, so a browser check sent with status 404 is not reported
// as a missing thread. A 2xx answer passes whatever its body; for JSON answers parse_json still
// catches a web page.
std::optional<Failure> check_status(const SiteContext& site, const Request& req, const Answer& a) {
  if (a.status >= 200 && a.status <= 299) return std::nullopt;
  const std::string name(source_name(site.source));
  const bool html = looks_like_html(a.body);
  // With these statuses a page needs no marker: 503 with HTML is a challenge, while 503 with a
  // JSON body ends as a plain status failure.
  if ((a.status == 403 || a.status == 503 || a.status == 429) && html) return challenge_failure(site);
  if (html && looks_like_challenge(a.body)) return challenge_failure(site);
  if (a.status == 404 || a.status == 410) {
    if (req.kind == RequestKind::thread) return fail(FailureKind::gone, name + " no longer has this thread.");
    return fail(FailureKind::not_found, name + " has no such board.");
  }
  return fail(FailureKind::status, name + " answered with status " + std::to_string(a.status) + ".");
}

namespace {

// Whether arrays and objects nest past `limit` anywhere in `s`, read as
// brackets outside strings, whatever else is wrong with it.
bool nested_past(std::string_view s, int limit) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (in_string) {
      // Steps over the escaped byte, so an escaped quote does not end the string and a bracket
      // after it is not counted.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') in_string = true;
    else if (c == '[' || c == '{') {
      // Stops at the first bracket too many: with a limit of 2, "[[[" is past it at the third.
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

std::variant<JsonDoc, Failure> parse_json(const SiteContext& site, std::string_view body) {
  const std::string name(source_name(site.source));
  if (body.size() > max_answer_bytes) return fail(FailureKind::too_large, name + " sent an answer too large to read.");
  const auto s = skip_space_and_bom(body);
  if (s.empty()) return fail(FailureKind::malformed, name + " sent an empty answer.");
  if (s[0] == '<') {
    // The bare word "captcha" is enough here, though it is not in the marker list that
    // check_status goes by.
    if (looks_like_challenge(s) || lower_prefix(s, 64 * 1024).find("captcha") != std::string::npos) {
      return challenge_failure(site);
    }
    return fail(FailureKind::malformed, name + " sent a web page where data was expected.");
  }
  JsonDoc doc = JsonDoc::read(s, max_json_depth);
  if (doc.error() == JsonDoc::Error::none) return doc;
  // Too deep is told first, wherever in the text it is.
  if (doc.error() == JsonDoc::Error::too_deep || nested_past(s, max_json_depth)) {
    return fail(FailureKind::malformed, name + " sent data nested too deeply.");
  }
  return fail(FailureKind::malformed, name + " sent data that is not valid JSON.");
}

// A step that fails returns its Failure with empty text, and whatever `write` had written by then
// is dropped with the writer. The phrase from `write` follows the source's name, as in "Endchan
// sent a catalog that is not a list of pages."
Translation translate_json(const SiteContext& site, std::string_view body, std::size_t reserve, DataOf data_of,
                           const WriteAnswer& write) {
  auto parsed = parse_json(site, body);
  if (auto* f = std::get_if<Failure>(&parsed)) return Translation{{}, std::move(*f)};
  JsonValue data = std::get<JsonDoc>(parsed).root();
  if (data_of) {
    auto inner = data_of(site, data);
    if (auto* f = std::get_if<Failure>(&inner)) return Translation{{}, std::move(*f)};
    data = std::get<JsonValue>(inner);
  }
  JsonWriter w(reserve);
  if (const char* what = write(data, w)) {
    return Translation{{}, fail(FailureKind::shape, std::string(source_name(site.source)) + " sent " + what + ".")};
  }
  return Translation{w.take(), std::nullopt};
}

std::optional<std::string_view> str(const JsonValue& o, std::string_view key) {
  const JsonValue v = o.find(key);
  if (!v.is_string()) return std::nullopt;
  return v.string();
}

std::optional<std::int64_t> integer_text(std::string_view t) {
  // 2^53-1 has 16 digits, so 17 bytes leave room for a minus sign, and no text this short can
  // overflow the 64-bit result.
  if (t.empty() || t.size() > 17) return std::nullopt;
  std::int64_t n = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), n);
  // from_chars stops at the first byte it cannot use: "12a" reads as 12 and is refused for the "a"
  // left over, while "abc" or "+5" fails through `ec`.
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  if (n > max_safe_integer || n < -max_safe_integer) return std::nullopt;
  return n;
}

std::optional<std::int64_t> integer(const JsonValue& v) {
  if (v.is_string()) return integer_text(v.string());
  if (!v.is_number()) return std::nullopt;
  const auto n = v.number();
  using T = JsonValue::Number::Type;
  if (n.type == T::unsigned_integer) {
    // Compared while still unsigned: cast first, a value above 2^63-1 would turn negative and pass
    // the upper limit.
    if (n.u > static_cast<std::uint64_t>(max_safe_integer)) return std::nullopt;
    return static_cast<std::int64_t>(n.u);
  }
  if (n.type == T::signed_integer) {
    if (n.i > max_safe_integer || n.i < -max_safe_integer) return std::nullopt;
    return n.i;
  }
  const double d = n.d;
  // 3.0 gives 3 and 3.5 gives none. The range is tested before the cast because converting a
  // double that does not fit the integer type is undefined.
  if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > static_cast<double>(max_safe_integer)) return std::nullopt;
  return static_cast<std::int64_t>(d);
}

std::optional<std::int64_t> int_field(const JsonValue& o, std::string_view key) {
  const JsonValue v = o.find(key);
  if (!v) return std::nullopt;
  return integer(v);
}

std::optional<std::int64_t> count_field(const JsonValue& o, std::string_view key) {
  auto n = int_field(o, key);
  if (n && *n < 0) return std::nullopt;
  return n;
}

// Zero is refused as well, so a field holding 0 reads as absent here, where count_field would
// return 0.
std::optional<std::int64_t> post_number(const JsonValue& o, std::string_view key) {
  auto n = int_field(o, key);
  if (n && *n < 1) return std::nullopt;
  return n;
}

// An absent field reads as false, and so does any other text, such as "TRUE" or "yes".
bool flag(const JsonValue& o, std::string_view key) {
  const JsonValue v = o.find(key);
  if (v.is_boolean()) return v.boolean();
  if (v.is_number()) {
    const auto n = v.number();
    using T = JsonValue::Number::Type;
    if (n.type == T::unsigned_integer) return n.u != 0;
    if (n.type == T::signed_integer) return n.i != 0;
    return std::isfinite(n.d) && n.d != 0;
  }
  if (v.is_string()) {
    const auto t = v.string();
    return t == "1" || t == "true";
  }
  return false;
}

std::optional<JsonValue> array(const JsonValue& o, std::string_view key) {
  const JsonValue v = o.find(key);
  if (!v.is_array()) return std::nullopt;
  return v;
}

std::optional<JsonValue> object(const JsonValue& o, std::string_view key) {
  const JsonValue v = o.find(key);
  if (!v.is_object()) return std::nullopt;
  return v;
}

// Copies the longest run that needs no change in one append, then deals with the single byte that
// ended it, and repeats. For ab"c it appends ab, then the escaped quote, then c.
void append_json_string(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    // A run that stands as it is: ASCII but '"', '\\' and control
    // characters, and well-formed UTF-8 sequences.
    std::size_t j = i;
    while (j < s.size()) {
      if (j + 8 <= s.size()) {
        const std::uint64_t v = bytes::load(s.data() + j);
        const std::uint64_t stops =
            bytes::any_byte(v, '"') | bytes::any_byte(v, '\\') | bytes::any_control(v) | bytes::any_high(v);
        if (!stops) {
          j += 8;
          continue;
        }
        // Moves to the first byte that needs a look. Where before_first gives 0, the table below
        // still classifies the byte at `j`, so the result is the same, only slower.
        j += bytes::before_first(stops);
      }
      const std::uint8_t stop = bytes::json_string_stops[static_cast<unsigned char>(s[j])];
      if (stop == 0) {
        ++j;
      } else if (stop == 2) {
        // A well-formed sequence stays in the run and is stepped over whole; 0 means ill-formed,
        // which ends the run at this byte.
        const std::size_t n = utf8_sequence(s, j);
        if (n == 0) break;
        j += n;
      } else {
        break;
      }
    }
    out.append(s.data() + i, j - i);
    if (j == s.size()) break;
    i = j;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    ++i;
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20) {
      switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
      }
    } else {
      // Only a byte past ASCII can get here. One byte is replaced and the scan resumes at the
      // next, so a broken sequence may yield several replacement characters.
      out += "\xEF\xBF\xBD";  // an ill-formed byte
    }
  }
  out += '"';
}

// Setting `after_key_` makes the next sep() skip its comma, so exactly one value, object or array
// must follow. Keys a and b with values 1 and 2 give {"a":1,"b":2}.
void JsonWriter::key(std::string_view k) {
  sep();
  append_json_string(out_, k);
  out_ += ':';
  after_key_ = true;
}

void JsonWriter::value(std::string_view s) {
  sep();
  append_json_string(out_, s);
}

void JsonWriter::value(std::int64_t n) {
  sep();
  // The longest 64-bit value takes 20 characters, sign included, so to_chars cannot run out of
  // room and its error code is not looked at.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, n);
  out_.append(buf, r.ptr);
}

// Kept apart from the signed overload so that values above 2^63-1 are not written as negative
// numbers.
void JsonWriter::value(std::uint64_t n) {
  sep();
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, n);
  out_.append(buf, r.ptr);
}

void JsonWriter::value(bool b) {
  sep();
  out_ += b ? "true" : "false";
}

// Works on bytes, not characters: a space becomes %20, and a two-byte UTF-8 letter becomes two
// escapes. A slash becomes %2F and so cannot start another path segment.
std::string encode_segment(std::string_view s) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size() * 3);
  for (const char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool valid_board_id(std::string_view b) {
  // The two dot names are refused here because encode_segment leaves dots as they are, and as a
  // path segment they would mean a directory.
  if (b.empty() || b.size() > 64 || b == "." || b == "..") return false;
  for (const char ch : b) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F || ch == '/' || ch == '\\' || ch == '?' || ch == '#' || ch == '%') return false;
  }
  return valid_utf8(b);
}

std::optional<std::string> site_path(std::string_view a) {
  if (a.starts_with("https://") || a.starts_with("http://")) {
    a.remove_prefix(a.find("//") + 2);
    const auto slash = a.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    a.remove_prefix(slash);
  } else if (a.starts_with("//")) {
    return std::nullopt;  // another host, protocol-relative
  }
  if (a.empty() || a[0] != '/' || a.size() > 2048) return std::nullopt;
  if (a.size() > 1 && a[1] == '/') return std::nullopt;
  for (const char ch : a) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F || ch == '\\' || ch == '"' || ch == '<' || ch == '>' || ch == '#') return std::nullopt;
  }
  if (a.find("/../") != std::string_view::npos || a.ends_with("/..") || a.find("/./") != std::string_view::npos) {
    return std::nullopt;
  }
  if (!valid_utf8(a)) return std::nullopt;
  return std::string(a);
}

bool valid_ext(std::string_view ext) {
  // The sizes include the dot. A second dot fails the letter-or-digit test, so ".gz" passes and
  // ".tar.gz" does not.
  if (ext.size() < 2 || ext.size() > 9 || ext[0] != '.') return false;
  return std::all_of(ext.begin() + 1, ext.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

std::optional<std::int64_t> civil_seconds(int y, int mo, int d, int h, int mi, int s) {
  if (y < 1970 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 ||
      s > 60) {
    return std::nullopt;
  }
  // Days from the civil date (Howard Hinnant's algorithm).
  const int yy = y - (mo <= 2);
  const int era = yy / 400;
  const int yoe = yy - era * 400;
  const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const std::int64_t days = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
  return days * 86400 + h * 3600 + mi * 60 + s;
}

std::optional<std::int64_t> iso_time(std::string_view t) {
  const auto num = [&](std::size_t pos, std::size_t len, int& out) {
    if (pos + len > t.size()) return false;
    out = 0;
    for (std::size_t i = pos; i < pos + len; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      out = out * 10 + (t[i] - '0');
    }
    return true;
  };
  int y, mo, d, h, mi, s;
  // The length test comes before the separators are indexed, so a short text is refused without
  // reading past its end.
  if (!num(0, 4, y) || t.size() < 19 || t[4] != '-' || !num(5, 2, mo) || t[7] != '-' || !num(8, 2, d) ||
      (t[10] != 'T' && t[10] != ' ') || !num(11, 2, h) || t[13] != ':' || !num(14, 2, mi) || t[16] != ':' ||
      !num(17, 2, s)) {
    return std::nullopt;
  }
  std::size_t i = 19;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  }
  std::int64_t offset = 0;
  if (i < t.size()) {
    if (t[i] == 'Z' && i + 1 == t.size()) {
    } else if ((t[i] == '+' || t[i] == '-') && t.size() >= i + 6 && t[i + 3] == ':') {
      int oh, om;
      if (!num(i + 1, 2, oh) || !num(i + 4, 2, om) || i + 6 != t.size() || oh > 23 || om > 59) return std::nullopt;
      // The offset is how far local time is ahead of UTC, hence subtracted at the end:
      // 16:10:01+09:00 is 07:10:01 UTC. A time with no zone counts as UTC.
      offset = (oh * 3600 + om * 60) * (t[i] == '+' ? 1 : -1);
    } else {
      return std::nullopt;
    }
  }
  auto secs = civil_seconds(y, mo, d, h, mi, s);
  if (!secs) return std::nullopt;
  return *secs - offset;
}

// Keeps the proportions and never enlarges: 1000x500 in a box of 250 gives 250x125. An unknown
// size, zero or negative, gives 0x0.
void fit_thumbnail(std::int64_t w, std::int64_t h, std::int64_t box, std::int64_t& tn_w, std::int64_t& tn_h) {
  tn_w = tn_h = 0;
  if (w <= 0 || h <= 0) return;
  if (w <= box && h <= box) {
    tn_w = w;
    tn_h = h;
    return;
  }
  if (w >= h) {
    tn_w = box;
    // Integer division could reach 0 for a very flat image, as 2 * 250 / 3000 does, so the short
    // side is held at 1 or more.
    tn_h = std::max<std::int64_t>(1, h * box / w);
  } else {
    tn_h = box;
    tn_w = std::max<std::int64_t>(1, w * box / h);
  }
}

}  // namespace dw::proxy::detail
