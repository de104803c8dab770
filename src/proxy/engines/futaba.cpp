// futaba.php (2chan): the catalog from its HTML catalog page, a thread's
// opening post from its HTML page and its replies from the JSON answer. Media
// addresses are written in relay form, "<relay base>/<server>/<path>".
#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

#include <libxml/tree.h>

#include "proxy/engines/detail.h"
#include "proxy/engines/futaba_html.h"
#include "proxy/engines/markup.h"
#include "proxy/engines/text_encoding.h"

namespace dw::proxy::detail {

namespace {

Translation failed(Failure f) { return Translation{{}, std::move(f)}; }

std::string site_name(const SiteContext& site) { return std::string(source_name(site.source)); }

Translation not_shape(const SiteContext& site, const char* what) {
  return failed(fail(FailureKind::shape, site_name(site) + " sent " + what + "."));
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// Digits at s[i..i+n) as a number, or -1.
int two(std::string_view s, std::size_t i) {
  // The bound is tested before either character is read, so callers may pass an offset at or past
  // the end and get -1.
  if (i + 2 > s.size() || !digit(s[i]) || !digit(s[i + 1])) return -1;
  return (s[i] - '0') * 10 + (s[i + 1] - '0');
}

// "yy/mm/dd(曜)hh:mm:ss" in Japan's time, as Unix seconds.
std::optional<std::int64_t> futaba_time(std::string_view s) {
  // The date is searched for at each offset, so text in front of it does no harm. The bound keeps
  // all eight characters of "yy/mm/dd" inside `s`.
  for (std::size_t i = 0; i + 8 <= s.size(); ++i) {
    const int y = two(s, i), mo = two(s, i + 3), d = two(s, i + 6);
    if (y < 0 || s[i + 2] != '/' || mo < 0 || s[i + 5] != '/' || d < 0) continue;
    std::size_t j = i + 8;
    // The weekday in brackets, then the time.
    const std::size_t close = s.find(')', j);
    // The weekday is one multi-byte character, so the bracket is searched for, not assumed at a
    // fixed offset. In "24/05/06(月)12:34:56", `j` is 8, the bracket closes at 12 and the time
    // starts at 13. A bracket 16 or more bytes away is taken to belong to other text.
    if (close != std::string_view::npos && close - j < 16) j = close + 1;
    const int h = two(s, j), mi = two(s, j + 3);
    // Once a date has matched, a missing time ends the search; no later date in the text is tried.
    if (h < 0 || j + 5 > s.size() || s[j + 2] != ':' || mi < 0) return std::nullopt;
    int sec = 0;
    // Seconds are optional: "12:34" is read as 12:34:00.
    if (j + 8 <= s.size() && s[j + 5] == ':' && two(s, j + 6) >= 0) sec = two(s, j + 6);
    auto t = civil_seconds(2000 + y, mo, d, h, mi, sec);
    if (!t) return std::nullopt;
    // Japan is nine hours ahead of UTC and keeps no summer time, so a fixed offset is enough:
    // 09:00 there is 00:00 UTC.
    return *t - 9 * 3600;
  }
  return std::nullopt;
}

// The poster ID written after "ID:", if any.
std::string futaba_id(std::string_view s) {
  const auto at = s.find("ID:");
  if (at == std::string_view::npos) return {};
  // The ID runs to the next white space, 32 bytes at most: "ID:AbC/1 No.5" gives "AbC/1".
  std::size_t i = at + 3, j = i;
  while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j])) && j - i < 32) ++j;
  return std::string(s.substr(i, j - i));
}

std::string trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

// Reads the first run of digits and ignores everything around it, signs included: "(12345 B)"
// gives 12345. The run is cut at 16 digits, which cannot overflow 64 bits, so the result of
// from_chars needs no check.
std::optional<std::int64_t> number_in(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && !digit(s[i])) ++i;
  std::size_t j = i;
  while (j < s.size() && digit(s[j]) && j - i < 16) ++j;
  if (j == i) return std::nullopt;
  std::int64_t n = 0;
  std::from_chars(s.data() + i, s.data() + j, n);
  return n;
}

struct Media {
  std::string file, thumb;
};

// A media path on the board's server, as a relay address.
std::string relay(const SiteContext& site, const FutabaBoard& b, const std::string& path) {
  // Nothing separates server and path here, so `path` has to bring its own leading slash:
  // "/b/src/1.jpg" on may becomes "<relay base>/may/b/src/1.jpg".
  return site.relay_base + "/" + std::string(b.server) + path;
}

// The lower-cased extension with its dot, or empty when there is none or valid_ext refuses it. A
// dot before the last slash belongs to a directory and does not count.
std::string ext_of(std::string_view path) {
  const auto dot = path.rfind('.');
  const auto slash = path.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string e(path.substr(dot));
  for (auto& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return valid_ext(e) ? e : std::string{};
}

// Writes the file fields into the post object the caller has open. `src` and `thumb` are paths on
// the board's server, not full addresses. Sizes that are not known are left out instead of being
// written as 0.
void write_media(JsonWriter& w, const SiteContext& site, const FutabaBoard& b, const std::string& src,
                 const std::optional<std::string>& thumb, std::optional<std::int64_t> width,
                 std::optional<std::int64_t> height, std::optional<std::int64_t> fsize,
                 std::optional<std::int64_t> tn_w, std::optional<std::int64_t> tn_h) {
  const std::string ext = ext_of(src);
  // Without a usable extension no field at all is written, so the post reads as one without a
  // file.
  if (ext.empty()) return;
  // The server is part of the hashed path because servers share directory names: "b" exists on
  // may, img and dat, and equal paths there are different files.
  w.field("tim", media_id("/" + std::string(b.server) + src));
  w.field("ext", ext);
  const auto slash = src.rfind('/');
  // For "/b/src/1700000000000.jpg" the last slash is at 6 and the length is 24, so 24 - 6 - 1 - 4
  // = 13 characters remain, the bare name. Lower-casing did not change the extension's length, so
  // it can be subtracted from the original path.
  w.field("filename", std::string_view(src).substr(slash + 1, src.size() - slash - 1 - ext.size()));
  if (fsize) w.field("fsize", *fsize);
  if (width) w.field("w", *width);
  if (height) w.field("h", *height);
  // The thumbnail size the source states wins; otherwise it is worked out from the full size to
  // fit a 250 pixel box, and left out if that gives no width.
  if (tn_w && tn_h && *tn_w > 0 && *tn_h > 0) {
    w.field("tn_w", *tn_w);
    w.field("tn_h", *tn_h);
  } else if (width && height) {
    std::int64_t tw, th;
    fit_thumbnail(*width, *height, 250, tw, th);
    if (tw > 0) {
      w.field("tn_w", tw);
      w.field("tn_h", th);
    }
  }
  w.field("archive_file_url", relay(site, b, src));
  // A file without a thumbnail shows itself in its place.
  w.field("archive_thumb_url", relay(site, b, thumb ? *thumb : src));
}

// futaba quotes a post by a green line of its number alone (">No.123"); a
// line naming a post of this thread becomes a quote link to it. Other green
// lines, and numbers the thread does not hold, stay quoted text.
std::string link_post_quotes(std::string com, const std::vector<std::int64_t>& posts) {
  // `posts` must be sorted ascending, for the binary search below. The comment is scanned in its
  // finished HTML form, so this opening has to match what the comment writers emit, character for
  // character.
  static constexpr std::string_view open = "<span class=\"quote\">&gt;No.";
  static constexpr std::string_view close = "</span>";
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = com.find(open); at != std::string::npos; at = com.find(open, from)) {
    std::size_t i = at + open.size(), j = i;
    while (j < com.size() && digit(com[j]) && j - i < 16) ++j;
    std::size_t k = j;
    while (k < com.size() && com[k] == ' ') ++k;
    std::int64_t no = 0;
    // Only a line that holds nothing but the number counts: after the digits and any spaces the
    // span must close. ">No.123 text" therefore stays a green line, and so does a number longer
    // than 16 digits, as a digit is left before the close.
    const bool whole = j > i && std::string_view(com).substr(k, close.size()) == close &&
                       std::from_chars(com.data() + i, com.data() + j, no).ec == std::errc{};
    // No link: copy up to the digits and go on searching from there. `from` has moved past this
    // opening, so the loop cannot find it again.
    if (!whole || !std::binary_search(posts.begin(), posts.end(), no)) {
      out.append(com, from, i - from);
      from = i;
      continue;
    }
    out.append(com, from, at - from);
    const std::string n = std::to_string(no);
    out += "<a href=\"#p" + n + "\" class=\"quotelink\">&gt;&gt;" + n + "</a>";
    // The whole span, trailing spaces included, has been replaced by the link, so copying resumes
    // after its close.
    from = k + close.size();
  }
  // Each opening found moves `from` past 0, so 0 means there was none and the text can be returned
  // untouched.
  if (from == 0) return com;
  out.append(com, from, std::string::npos);
  return out;
}

// A size attribute as a number: "250px" gives 250. Values above 100000 are treated as absent, not
// clamped.
std::optional<std::int64_t> int_attr(const xmlNode* n, const char* key) {
  const auto v = html::attr(n, key);
  if (!v) return std::nullopt;
  auto num = number_in(*v);
  if (num && *num > 100000) return std::nullopt;
  return num;
}

}  // namespace

// Finds the table with id "cattable", then turns each cell that links to a thread into one thread
// object. The JSON is written while the cells are walked, so the threads keep the order of the
// page.
Translation futaba_catalog(const SiteContext& site, const Request& req, const Answer& a) {
  const FutabaBoard* b = find_futaba_board(req.board);
  if (!b) return failed(fail(FailureKind::not_found, site_name(site) + " has no such board."));
  if (a.body.empty()) return failed(fail(FailureKind::malformed, site_name(site) + " sent an empty answer."));
  const std::string page = html::decode_page(a.body);
  if (looks_like_challenge(page)) {
    return failed(fail(FailureKind::challenge, site_name(site) + " answered with a browser check that Driftwell cannot pass."));
  }
  html::Document doc(page);
  xmlNode* table = nullptr;
  html::elements(doc.root(), [&](xmlNode* n) {
    if (html::name(n) == "table" && html::attr(n, "id") == std::optional<std::string>("cattable")) {
      table = n;
      return html::Walk::stop;
    }
    return html::Walk::into;
  });
  if (!table) return not_shape(site, "a catalog page without its table");
  JsonWriter w(page.size() / 2 + 1024);
  w.begin_array();
  w.begin_object();
  // The table is not split into pages, so all its threads go into a single page object, numbered
  // 1.
  w.field("page", 1);
  w.key("threads");
  w.begin_array();
  html::elements(table, [&](xmlNode* td) {
    // Rows and other wrappers between table and cell are walked through.
    if (html::name(td) != "td") return html::Walk::into;
    std::optional<std::int64_t> no, replies, tn_w, tn_h;
    std::optional<std::string> thumb;
    std::string snippet;
    html::elements(td, [&](xmlNode* n) {
      const auto nm = html::name(n);
      if (nm == "a" && !no) {
        const auto href = html::attr(n, "href").value_or("");
        const auto at = href.find("res/");
        if (at != std::string::npos && href.ends_with(".htm")) {
          // The 8 is the length of "res/" plus that of ".htm": for "res/12345.htm", 13 - 0 - 8
          // leaves the 5 digits. The limit of 15 digits keeps the number below 2^53, so it stays
          // exact as a JSON number in the page.
          const std::string_view digits = std::string_view(href).substr(at + 4, href.size() - at - 8);
          if (!digits.empty() && std::all_of(digits.begin(), digits.end(), digit) && digits.size() <= 15) {
            no = number_in(digits);
          }
        }
      } else if (nm == "img" && !thumb) {
        if (const auto src = html::attr(n, "src")) thumb = site_path(*src);
        tn_w = int_attr(n, "width");
        tn_h = int_attr(n, "height");
      } else if (nm == "small" && snippet.empty()) {
        snippet = trim(html::text(n));
      } else if (nm == "font" && !replies) {
        const std::string t = trim(html::text(n));
        // The reply count stands in brackets, "(12)"; the bracket test keeps other font elements
        // from being read as a count.
        if (!t.empty() && t.front() == '(' ) replies = number_in(t);
      }
      return html::Walk::into;
    });
    // A cell without a thread link yields nothing. The inner walk has already been through the
    // cell, so the outer one skips its children here and after a written thread.
    if (!no || *no < 1) return html::Walk::skip;
    w.begin_object();
    w.field("no", *no);
    w.field("resto", 0);
    if (!snippet.empty()) w.field("com", plain_comment(snippet));
    w.field("replies", replies.value_or(0));
    if (thumb) {
      // The catalog shows the thumbnail alone; the file's own name is not on it.
      const auto name_start = thumb->rfind('/') + 1;
      const auto ms = number_in(std::string_view(*thumb).substr(name_start));
      // File names that start with a time in milliseconds give the thread's time:
      // "1700000000123s.jpg" becomes 1700000000. The range, 13 digits to 14, keeps other numbers
      // in a name from passing as a time; without a match the field is left out.
      if (ms && *ms > 1000000000000LL && *ms < 100000000000000LL) w.field("time", *ms / 1000);
      // This id comes from the thumbnail's path, while write_media takes the full file's, so the
      // two should not be expected to match for one file.
      w.field("tim", media_id("/" + std::string(b->server) + *thumb));
      w.field("ext", ".jpg");
      if (tn_w && tn_h) {
        w.field("tn_w", *tn_w);
        w.field("tn_h", *tn_h);
      }
      w.field("archive_thumb_url", relay(site, *b, *thumb));
      w.field("archive_file_url", relay(site, *b, *thumb));
    }
    w.end_object();
    return html::Walk::skip;
  });
  w.end_array();
  w.end_object();
  w.end_array();
  return Translation{w.take(), std::nullopt};
}

namespace {

// What the walk over the thread page collects. `no` stays 0 and the optionals stay empty until
// their element is found, and the walk relies on that to let the first match win.
struct OpeningPost {
  std::int64_t no = 0;
  std::string sub, name, date, com_html;
  std::string com;
  std::optional<std::string> src, thumb;
  std::optional<std::int64_t> tn_w, tn_h, fsize;
};

}  // namespace

// Joins two answers into one thread: the HTML page supplies the opening post, the JSON the
// replies. Both have to be usable; a failure in either fails the whole thread.
Translation futaba_thread(const SiteContext& site, const Request& req, const Answer& page_answer, const Answer& replies_answer) {
  const FutabaBoard* b = find_futaba_board(req.board);
  if (!b) return failed(fail(FailureKind::not_found, site_name(site) + " has no such board."));
  const std::string gone_text = site_name(site) + " no longer has this thread.";

  // Replies first: a gone thread is told by its JSON answer.
  std::string replies_text;
  std::string_view rb = replies_answer.body;
  // `rb` may point into `replies_text`, which is why that string is declared outside this block
  // and must outlive every use of `rb`.
  if (!valid_utf8(rb)) {
    replies_text = cp932_to_utf8(rb);
    rb = replies_text;
  }
  auto parsed = parse_json(site, rb);
  if (auto* f = std::get_if<Failure>(&parsed)) return failed(std::move(*f));
  const JsonValue doc = std::get<JsonDoc>(parsed).root();
  if (!doc.is_object()) return not_shape(site, "replies that are not an object");
  const JsonValue res = doc.find("res");
  if (!res) return failed(fail(FailureKind::gone, gone_text));
  // A 1970 date is what a Unix time of zero prints as, so an expiry in that year means there is no
  // live thread behind the answer.
  if (const auto dl = str(doc, "dielong"); dl && dl->find("1970") != std::string_view::npos) {
    return failed(fail(FailureKind::gone, gone_text));
  }

  // The opening post from the page.
  if (page_answer.body.empty()) return failed(fail(FailureKind::malformed, site_name(site) + " sent an empty page."));
  const std::string page = html::decode_page(page_answer.body);
  if (looks_like_challenge(page)) {
    return failed(fail(FailureKind::challenge, site_name(site) + " answered with a browser check that Driftwell cannot pass."));
  }
  html::Document hdoc(page);
  xmlNode* thre = nullptr;
  html::elements(hdoc.root(), [&](xmlNode* n) {
    if (html::name(n) == "div" && html::has_class(n, "thre")) {
      thre = n;
      return html::Walk::stop;
    }
    return html::Walk::into;
  });
  if (!thre) return not_shape(site, "a thread page without its opening post");
  OpeningPost op;
  // The attribute is the first choice for the number; the "cno" span further down is read only
  // while `no` is still 0.
  if (const auto r = html::attr(thre, "data-res")) op.no = number_in(*r).value_or(0);
  const xmlNode* quote = nullptr;
  html::elements(thre, [&](xmlNode* n) {
    const auto nm = html::name(n);
    if (nm == "table") return html::Walk::skip;  // the replies
    if (nm == "a" && !op.src) {
      if (const auto href = html::attr(n, "href"); href && href->find("/src/") != std::string::npos) op.src = site_path(*href);
      // "name.jpg-(12345 B)" follows the link on the page.
      int look = 0;
      // The size is looked for in the next three siblings at most. Reading starts at the bracket,
      // so digits in the file name are not mistaken for it: "123.jpg-(4567 B)" gives 4567.
      for (const xmlNode* t = n->next; t && !op.fsize && look < 3; t = t->next, ++look) {
        const std::string s = html::text(t);
        const auto paren = s.find('(');
        if (paren != std::string::npos && s.find(" B)", paren) != std::string::npos) op.fsize = number_in(s.substr(paren));
      }
    } else if (nm == "img" && !op.thumb) {
      if (const auto s = html::attr(n, "src"); s && s->find("/thumb/") != std::string::npos) op.thumb = site_path(*s);
      op.tn_w = int_attr(n, "width");
      op.tn_h = int_attr(n, "height");
    } else if (nm == "span") {
      if (html::has_class(n, "csb")) op.sub = trim(html::text(n));
      else if (html::has_class(n, "cnm")) op.name = trim(html::text(n));
      else if (html::has_class(n, "cnw")) op.date = trim(html::text(n));
      else if (html::has_class(n, "cno") && op.no == 0) op.no = number_in(html::text(n)).value_or(0);
    } else if (nm == "blockquote" && !quote) {
      // Only remembered here and written out later by write_comment. Skipping its children keeps
      // markup inside the comment from setting the subject, name or file.
      quote = n;
      return html::Walk::skip;
    }
    return html::Walk::into;
  });
  if (op.no <= 0 || op.no > max_safe_integer) return not_shape(site, "a thread page without its post number");
  // Guards against joining one thread's opening post to another's replies. A request with thread 0
  // names no thread and is not compared.
  if (req.thread != 0 && static_cast<std::uint64_t>(op.no) != req.thread) {
    return not_shape(site, "a thread page of another thread");
  }
  const std::uint64_t thread = static_cast<std::uint64_t>(op.no);

  // The replies, in post order (the answer keys them by number).
  struct Reply {
    std::int64_t no;
    JsonValue post;
  };
  std::vector<Reply> replies;
  // PHP encodes an empty array as [], so a `res` that is not an object means a thread without
  // replies, not an error.
  if (res.is_object()) {
    // The members as a map of them holds them: in key order, a repeated
    // key's last value.
    struct Member {
      std::string_view key;
      JsonValue value;
    };
    std::vector<Member> members;
    members.reserve(res.size());
    for (auto it = res.begin(); it != res.end(); ++it) members.push_back(Member{it.key(), *it});
    // The sort must be stable: equal keys then keep the order they were sent in, and the loop
    // below can keep the last of each run.
    std::stable_sort(members.begin(), members.end(), [](const Member& x, const Member& y) { return x.key < y.key; });
    replies.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i + 1 < members.size() && members[i + 1].key == members[i].key) continue;
      const auto n = integer_text(members[i].key);
      if (!n || *n < 1 || !members[i].value.is_object()) continue;
      replies.push_back(Reply{*n, members[i].value});
    }
    // Key order is text order, where "10" comes before "9", so the replies are sorted again by
    // number.
    std::sort(replies.begin(), replies.end(), [](const Reply& x, const Reply& y) { return x.no < y.no; });
  }
  // A reply has a file only if both `src` and `ext` are there and not empty. The image count and
  // the file fields below share this test.
  const auto has_file = [](const JsonValue& p) {
    const auto src = str(p, "src");
    return src && !src->empty() && str(p, "ext") && !str(p, "ext")->empty();
  };

  JsonWriter w(rb.size() + page.size() / 4 + 1024);
  w.begin_object();
  w.key("posts");
  w.begin_array();
  w.begin_object();
  w.field("no", op.no);
  w.field("resto", 0);
  // A date that cannot be read only costs the `time` field; its text still goes out as `now`.
  if (auto t = futaba_time(op.date)) w.field("time", *t);
  if (!op.date.empty()) w.field("now", op.date);
  if (!op.name.empty()) w.field("name", op.name);
  if (!op.sub.empty()) w.field("sub", op.sub);
  if (const std::string id = futaba_id(op.date); !id.empty()) w.field("id", id);
  // The opening post is included so that replies quoting it get a link too. The list is sorted
  // because link_post_quotes searches it by halves.
  std::vector<std::int64_t> numbers{op.no};
  for (const auto& r : replies) numbers.push_back(r.no);
  std::sort(numbers.begin(), numbers.end());
  if (quote) {
    CommentWriter cw(MarkupContext{req.board, thread, false});
    html::write_comment(quote, cw);
    w.field("com", link_post_quotes(cw.finish(), numbers));
  }
  // The page gives the size of the thumbnail only, so the full width and height are left out.
  if (op.src) write_media(w, site, *b, *op.src, op.thumb, std::nullopt, std::nullopt, op.fsize, op.tn_w, op.tn_h);
  w.field("replies", static_cast<std::int64_t>(replies.size()));
  // Counts the replies' files; the opening post's own file is not in it.
  w.field("images", static_cast<std::int64_t>(std::count_if(replies.begin(), replies.end(), [&](const Reply& r) { return has_file(r.post); })));
  if (flag(doc, "old")) w.field("bumplocked", 1);
  w.end_object();
  for (const auto& r : replies) {
    const JsonValue& p = r.post;
    w.begin_object();
    w.field("no", r.no);
    w.field("resto", op.no);
    if (const auto now = str(p, "now")) {
      if (auto t = futaba_time(*now)) w.field("time", *t);
      w.field("now", *now);
    }
    if (const auto name = str(p, "name")) w.field("name", *name);
    if (const auto sub = str(p, "sub")) {
      if (!sub->empty()) w.field("sub", *sub);
    }
    if (const auto id = str(p, "id"); id && !id->empty()) {
      std::string_view v = *id;
      // Cut to the bare ID, the form futaba_id gives for the opening post, so that one poster's
      // posts compare equal.
      if (v.starts_with("ID:")) v.remove_prefix(3);
      w.field("id", v);
    }
    if (const auto com = str(p, "com"))
      w.field("com", link_post_quotes(translate_comment(*com, MarkupContext{req.board, thread, false}), numbers));
    if (has_file(p)) {
      if (const auto src = site_path(*str(p, "src"))) {
        std::optional<std::string> thumb;
        if (const auto t = str(p, "thumb")) thumb = site_path(*t);
        // The other way round from the opening post: the JSON gives the full size, and write_media
        // derives the thumbnail's from it.
        write_media(w, site, *b, *src, thumb, count_field(p, "w"), count_field(p, "h"), count_field(p, "fsize"),
                    std::nullopt, std::nullopt);
      }
    }
    w.end_object();
  }
  w.end_array();
  w.end_object();
  return Translation{w.take(), std::nullopt};
}

}  // namespace dw::proxy::detail
