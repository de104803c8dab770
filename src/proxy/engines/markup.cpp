/*
 * Rewrites an engine's comment markup into a small fixed set of tags, escaping whatever else it
 * holds. translate_comment splits the HTML into text and tags; text goes to the writer directly,
 * and read_tag turns each tag into an open or close call. The writer's State keeps a stack of open
 * elements, from which emit works out the one style tag that should be open in the output. Anchors
 * are held back until they end, because their address and text together decide what kind of link
 * is written. finish has to come last: it ends a pending anchor, closes the open style and moves
 * the result out.
 */
#include "proxy/engines/markup.h"

#include <cctype>
#include <charconv>
#include <vector>

#include "proxy/engines/bytes.h"

namespace dw::proxy {

namespace {

// Character classes of ASCII, as the "C" locale has them: the markup reads
// the same whatever locale the process runs in.
constexpr bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
// Setting bit 0x20 folds upper case onto lower without letting in the neighbours: '[' (0x5B)
// becomes 0x7B, past 'z', and '@' (0x40) becomes 0x60, just before 'a'. Bytes of multi-byte UTF-8
// stay at 0x80 or above and fail.
constexpr bool is_alpha(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
constexpr bool is_alnum(unsigned char c) { return is_alpha(c) || is_digit(c); }
constexpr bool is_xdigit(unsigned char c) { return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
constexpr char to_lower(unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c); }

// The style of a stretch of output text. Styles don't combine: the innermost styled element wins,
// so italic inside bold comes out as italic alone.
enum class Style : std::uint8_t { none, quote, spoiler, bold, italic, code };

// Bounds the element stack, so a close tag that matches nothing costs pop_to at most 256 name
// comparisons.
constexpr std::size_t max_open_elements = 256;

// Style::none gives an empty string, which lets emit append the result without a test of its own.
const char* style_open(Style s) {
  switch (s) {
    case Style::quote: return "<span class=\"quote\">";
    case Style::spoiler: return "<s>";
    case Style::bold: return "<b>";
    case Style::italic: return "<i>";
    case Style::code: return "<pre class=\"prettyprint\">";
    case Style::none: break;
  }
  return "";
}

// Must stay paired with style_open: each tag opened there needs its end tag here, or the output is
// no longer balanced.
const char* style_close(Style s) {
  switch (s) {
    case Style::quote: return "</span>";
    case Style::spoiler: return "</s>";
    case Style::bold: return "</b>";
    case Style::italic: return "</i>";
    case Style::code: return "</pre>";
    case Style::none: break;
  }
  return "";
}

// Compares whole, white-space separated tokens and minds case, so "quotelink" does not count as
// "quote" while "a quote" does.
bool has_class(std::string_view cls, std::string_view token) {
  std::size_t i = 0;
  while (i < cls.size()) {
    while (i < cls.size() && is_space(static_cast<unsigned char>(cls[i]))) ++i;
    std::size_t j = i;
    while (j < cls.size() && !is_space(static_cast<unsigned char>(cls[j]))) ++j;
    // j equals i only when trailing white space has taken the cursor to the end.
    if (j > i && cls.substr(i, j - i) == token) return true;
    i = j;
  }
  return false;
}

// The second argument must already be lower case; only the first is folded.
bool equal_lower(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_lower(static_cast<unsigned char>(a[i])) != lower[i]) return false;
  }
  return true;
}

// Expects a lower-case name. The order of the class tests matters for a span with several classes:
// "quote spoiler" is a quote. Elements that give none are still put on the stack, so that their
// close tags find a match.
Style style_of(const ElementInfo& e) {
  const auto n = e.name;
  if (n == "span") {
    if (has_class(e.cls, "quote") || has_class(e.cls, "greenText") || has_class(e.cls, "greentext")) return Style::quote;
    if (has_class(e.cls, "spoiler")) return Style::spoiler;
    if (has_class(e.cls, "redText") || has_class(e.cls, "heading")) return Style::bold;
    return Style::none;
  }
  if (n == "font") return equal_lower(e.color, "#789922") ? Style::quote : Style::none;
  if (n == "s") return Style::spoiler;
  if (n == "b" || n == "strong") return Style::bold;
  if (n == "i" || n == "em") return Style::italic;
  if (n == "pre" || n == "code") return Style::code;
  return Style::none;
}

// Elements dropped together with their content: open pushes them with skip set, and emit writes
// nothing until they are closed.
bool skipped_element(std::string_view n) {
  return n == "script" || n == "style" || n == "title" || n == "head" || n == "noscript" || n == "template" ||
         n == "iframe" || n == "object" || n == "svg" || n == "textarea" || n == "select";
}

// Elements that have no end tag. Pushed on the stack, they would stay there until an outer element
// closed. br and hr are missing here because open turns them into line breaks first.
bool void_element(std::string_view n) {
  return n == "wbr" || n == "img" || n == "input" || n == "meta" || n == "link" || n == "area" || n == "base" ||
         n == "col" || n == "embed" || n == "param" || n == "source" || n == "track";
}

// Length of a well-formed entity reference at s[i] ('&'), or 0.
std::size_t entity_length(std::string_view s, std::size_t i) {
  // Only the form is checked, not whether the name exists. For "&#x27;" the digits start at i + 3,
  // the ';' is found at i + 5 and the length is 6. More than 8 digits, or a name longer than 32,
  // leaves the cursor on something other than ';' and gives 0.
  std::size_t j = i + 1;
  if (j < s.size() && s[j] == '#') {
    ++j;
    const bool hex = j < s.size() && (s[j] == 'x' || s[j] == 'X');
    if (hex) ++j;
    const std::size_t start = j;
    while (j < s.size() && j - start < 8 &&
           (hex ? is_xdigit(static_cast<unsigned char>(s[j])) : is_digit(static_cast<unsigned char>(s[j])))) {
      ++j;
    }
    if (j == start || j >= s.size() || s[j] != ';') return 0;
    return j + 1 - i;
  }
  const std::size_t start = j;
  while (j < s.size() && j - start < 32 && is_alnum(static_cast<unsigned char>(s[j]))) ++j;
  // A named reference has to start with a letter, so "&1a;" is refused and its '&' gets escaped.
  if (j == start || j >= s.size() || s[j] != ';' || !is_alpha(static_cast<unsigned char>(s[start]))) return 0;
  return j + 1 - i;
}

// Lets end_anchor put a board name into an address and its text without escaping. An empty name
// fails, as it would give a broken path.
bool ascii_alnum(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!is_alnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// A text byte that needs no escaping and is not dropped.
constexpr bool plain_text_byte(unsigned char c) {
  // Has to agree with the stop bytes that State::text looks for eight at a time; otherwise the
  // same byte would be treated differently depending on its place in the text. Bytes from 0x80 up
  // pass, which keeps UTF-8 intact.
  return c >= 0x20 && c != 0x7F && c != '&' && c != '"' && c != '<' && c != '>';
}

bool all_digits(std::string_view s) {
  // Sixteen digits stay below 10^16, well inside 64 bits, so to_number cannot overflow on a string
  // accepted here.
  if (s.empty() || s.size() > 16) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Callers check all_digits first; if the conversion fails, n keeps its 0.
std::uint64_t to_number(std::string_view s) {
  std::uint64_t n = 0;
  std::from_chars(s.data(), s.data() + s.size(), n);
  return n;
}

// %XX decoded (for comparing board ids); invalid escapes kept.
std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits must lie inside the string, so a "%C" at the end is copied as it stands.
    // "%CE%BB" becomes the two bytes CE BB, which are the letter λ.
    if (s[i] == '%' && i + 2 < s.size() && is_xdigit(static_cast<unsigned char>(s[i + 1])) &&
        is_xdigit(static_cast<unsigned char>(s[i + 2]))) {
      const auto hexval = [](char h) { return is_digit(static_cast<unsigned char>(h)) ? h - '0' : (to_lower(static_cast<unsigned char>(h)) - 'a' + 10); };
      out += static_cast<char>(hexval(s[i + 1]) * 16 + hexval(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Where an anchor inside a comment points.
struct Target {
  // to_none means the address has no form internal_target knows; end_anchor can still write it as
  // an outside link.
  enum Kind { to_none, to_post, to_board } kind = to_none;
  std::string board;      // decoded; empty for "#p<no>" forms
  std::uint64_t thread = 0;
  std::uint64_t post = 0;  // 0: the thread itself
};

// Reads the engines' own address forms. The host of an absolute address is dropped without being
// compared, so a result that names a board does not prove the link is internal; end_anchor also
// wants its text to start with ">>". "/g/res/9.html#12" gives board g, thread 9, post 12.
Target internal_target(std::string_view href) {
  Target t;
  if (href.starts_with("https://") || href.starts_with("http://") || href.starts_with("//")) {
    const auto scheme_end = href.find("//") + 2;
    const auto slash = href.find('/', scheme_end);
    if (slash == std::string_view::npos) return t;
    href.remove_prefix(slash);
  }
  std::string_view fragment;
  if (const auto hash = href.find('#'); hash != std::string_view::npos) {
    fragment = href.substr(hash + 1);
    href = href.substr(0, hash);
  }
  // "#p12", "#q12" and "#12" all name post 12.
  if (!fragment.empty() && (fragment[0] == 'p' || fragment[0] == 'q')) fragment.remove_prefix(1);
  // A bare fragment points into the page being read, so board stays empty and thread 0; end_anchor
  // takes an empty board to mean the current thread.
  if (href.empty()) {
    if (!all_digits(fragment)) return t;
    t.kind = Target::to_post;
    t.post = to_number(fragment);
    return t;
  }
  if (href[0] != '/') return t;
  href.remove_prefix(1);
  const auto s1 = href.find('/');
  // Needs a non-empty first segment followed by '/': "/b/" passes, "/b" does not.
  if (s1 == std::string_view::npos || s1 == 0) return t;
  const std::string_view b = href.substr(0, s1);
  std::string_view rest = href.substr(s1 + 1);
  if (rest.empty() || rest == "index.html" || rest == "catalog.html" || rest == "catalog") {
    if (!fragment.empty()) return t;
    t.kind = Target::to_board;
    t.board = percent_decode(b);
    return t;
  }
  std::string_view num;
  if (rest.starts_with("res/")) {
    num = rest.substr(4);
    if (num.ends_with(".html")) num.remove_suffix(5);
    else if (num.ends_with(".htm")) num.remove_suffix(4);
    else if (num.ends_with(".json")) return t;
  } else if (rest.starts_with("thread/")) {
    num = rest.substr(7);
    // Drops a title after the number: "123/some-title" leaves "123".
    if (const auto slug = num.find('/'); slug != std::string_view::npos) num = num.substr(0, slug);
  } else {
    return t;
  }
  if (!all_digits(num)) return t;
  // A fragment that is no post number, such as "#bottom", rules the whole address out instead of
  // being ignored.
  if (!fragment.empty() && !all_digits(fragment)) return t;
  t.kind = Target::to_post;
  t.board = percent_decode(b);
  t.thread = to_number(num);
  t.post = fragment.empty() ? 0 : to_number(fragment);
  return t;
}

// Decides which addresses may go between double quotes in the output. Anything that could end the
// attribute or the tag is refused, as are white space, control characters and backslashes. '&' is
// let through because append_escaped_attr escapes it.
bool safe_outside_href(std::string_view href) {
  if (!(href.starts_with("http://") || href.starts_with("https://")) || href.size() > 4096) return false;
  for (char ch : href) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F || ch == '"' || ch == '<' || ch == '>' || ch == '\\') return false;
  }
  return true;
}

// Escapes '&' alone, which is enough only after safe_outside_href has refused '"', '<' and '>'.
void append_escaped_attr(std::string& out, std::string_view v) {
  for (char c : v) {
    if (c == '&') out += "&amp;";
    else out += c;
  }
}

}  // namespace

struct CommentWriter::State {
  explicit State(const MarkupContext& c) : ctx(c) {}
  // The copy still views the caller's board string, which must outlive the writer.
  MarkupContext ctx;
  std::string out;
  // name is a copy, as the caller's view may be gone by the time the element closes. A style of
  // none leaves the style of the outer elements in force.
  struct Frame {
    std::string name;
    Style style;
    bool skip;
  };
  std::vector<Frame> stack;
  // Equals the number of frames on the stack with skip set; push and pop_to keep it so. Above 0,
  // nothing is emitted.
  int skip_depth = 0;
  // The style tag now open in `out`. It can lag behind current_style(), since emit adjusts it only
  // when there is text to write.
  Style open_style = Style::none;
  // Set by the first block element, so that later ones start a new line even when nothing has been
  // written yet.
  bool para_seen = false;
  // An anchor being read: its address and the text inside it.
  bool in_anchor = false;
  std::string anchor_href;
  std::string anchor_text;  // escaped HTML
  std::string piece_;       // text being escaped, kept for its capacity

  Style current_style() const {
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
      if (it->style != Style::none) return it->style;
    }
    return Style::none;
  }

  void close_open_style() {
    if (open_style != Style::none) {
      out += style_close(open_style);
      open_style = Style::none;
    }
  }

  // Every piece of ordinary text goes through here, already escaped. Style tags are switched only
  // when text arrives, so an empty bold element leaves no trace. Bold "a" with italic "b" nested
  // in it becomes a bold "a" followed by an italic "b", side by side, never overlapping.
  void emit(std::string_view piece) {
    if (piece.empty() || skip_depth > 0) return;
    if (in_anchor) {
      anchor_text += piece;
      return;
    }
    const Style want = current_style();
    if (want != open_style) {
      close_open_style();
      out += style_open(want);
      open_style = want;
    }
    out += piece;
  }

  // A style other than code is closed before the break and reopened by the next emit, so a quote
  // over two lines becomes two quote spans. Inside an anchor a break becomes a space, as link text
  // stays on one line.
  void line_break() {
    if (skip_depth > 0) return;
    if (in_anchor) {
      anchor_text += ' ';
      return;
    }
    // Code keeps its breaks inside the block, so several lines stay one block. Both conditions are
    // needed: if the code element has already ended, its tag must be closed before the break.
    if (open_style == Style::code && current_style() == Style::code) {
      out += "<br>";
      return;
    }
    close_open_style();
    out += "<br>";
  }

  void newline() {
    if (ctx.newline_breaks || current_style() == Style::code) line_break();
    else emit(" ");
  }

  // Text as escaped markup. `entities`: the text is HTML, so its entities
  // stand as written and a '"' needs none; otherwise every '&' and '"' is
  // escaped.
  void text(std::string_view s, bool entities) {
    std::string& piece = piece_;
    piece.clear();
    const auto flush = [&] {
      emit(piece);
      piece.clear();
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
      // A run of bytes that stand as they are, in one append.
      std::size_t j = i;
      // Tests eight bytes at once while eight are left, so that no load reaches past the end. The
      // byte loop after it handles the tail and stops at once if the cursor already stands on a
      // special byte.
      while (j + 8 <= s.size()) {
        const std::uint64_t v = bytes::load(s.data() + j);
        const std::uint64_t stops = bytes::any_control(v) | bytes::any_byte(v, 0x7F) | bytes::any_byte(v, '&') |
                                    bytes::any_byte(v, '"') | bytes::any_byte(v, '<') | bytes::any_byte(v, '>');
        if (stops) {
          j += bytes::before_first(stops);
          break;
        }
        j += 8;
      }
      while (j < s.size() && plain_text_byte(static_cast<unsigned char>(s[j]))) ++j;
      piece.append(s.data() + i, j - i);
      if (j == s.size()) break;
      i = j;
      const char c = s[i];
      switch (c) {
        case '&': {
          const std::size_t n = entities ? entity_length(s, i) : 0;
          if (n) {
            piece.append(s.substr(i, n));
            // One less than the length, because the loop's own ++i takes the last step.
            i += n - 1;
          } else {
            piece += "&amp;";
          }
          break;
        }
        case '"': piece += entities ? "\"" : "&quot;"; break;
        case '<': piece += "&lt;"; break;
        case '>': piece += "&gt;"; break;
        case '\n':
          // What was gathered belongs ahead of the break, so it has to be written first.
          flush();
          newline();
          break;
        // Dropped so that "\r\n" counts as a single line end.
        case '\r': break;
        case '\t': piece += ' '; break;
        default: break;  // other control characters and DEL are dropped
      }
    }
    flush();
  }

  void push(std::string_view name, Style style, bool skip) {
    if (stack.size() >= max_open_elements) return;
    stack.push_back(Frame{std::string(name), style, skip});
    if (skip) ++skip_depth;
  }

  // Closes the nearest element of that name and everything opened inside it: with b and i open,
  // closing b removes both. A close tag with no match changes nothing, so stray ones do no harm to
  // the styles around them.
  void pop_to(std::string_view name) {
    for (std::size_t k = stack.size(); k-- > 0;) {
      if (stack[k].name != name) continue;
      for (std::size_t j = k; j < stack.size(); ++j) {
        if (stack[j].skip) --skip_depth;
      }
      stack.resize(k);
      return;
    }
  }

  // Anchors do not nest; a new one first ends the one before it. Inside skipped content none is
  // started, and the matching end tag then finds in_anchor false and does nothing.
  void start_anchor(std::string_view href) {
    if (in_anchor) end_anchor();
    if (skip_depth > 0) return;
    in_anchor = true;
    anchor_href.assign(href);
    anchor_text.clear();
  }

  // Writes the held-back anchor in the first form that fits: a link within the thread, a link to
  // another thread, a board link or an outside link. Each is written after closing the open style,
  // so links stand outside style tags and following text reopens the style.
  void end_anchor() {
    if (!in_anchor) return;
    // Must be cleared before the emit at the end, which would otherwise put the text back into
    // anchor_text.
    in_anchor = false;
    // The text is escaped by now, so a leading ">>" has to be looked for in its escaped form.
    const bool quote_text = anchor_text.starts_with("&gt;&gt;");
    const Target t = internal_target(anchor_href);
    if (t.kind == Target::to_post && (quote_text || t.board.empty())) {
      const bool same_board = t.board.empty() || t.board == ctx.board;
      // An address without a fragment means the thread itself, shown by its opening post's number:
      // "/b/res/5.html" reads >>5.
      const std::uint64_t post = t.post ? t.post : t.thread;
      // An unknown thread (0) matches no numbered address; the link then gets its full path.
      const bool same_thread = t.board.empty() || (same_board && ctx.thread != 0 && t.thread == ctx.thread);
      if (post != 0 && same_thread) {
        close_open_style();
        const std::string no = std::to_string(post);
        out.append("<a href=\"#p").append(no).append("\" class=\"quotelink\">&gt;&gt;").append(no).append("</a>");
        return;
      }
      // Seen from board b, board g's thread 9, post 12 becomes /g/thread/9#p12 with the text
      // >>>/g/12; on g itself the text is >>12. A post target that fails this test goes straight
      // to the plain-text ending and is not tried as an outside link.
      if (post != 0 && ascii_alnum(t.board)) {
        close_open_style();
        const std::string no = std::to_string(post);
        out += "<a href=\"/" + t.board + "/thread/" + std::to_string(t.thread);
        if (t.post) out += "#p" + no;
        out += "\" class=\"quotelink\">";
        out += same_board ? "&gt;&gt;" + no : "&gt;&gt;&gt;/" + t.board + "/" + no;
        out += "</a>";
        return;
      }
    } else if (t.kind == Target::to_board && quote_text && ascii_alnum(t.board)) {
      close_open_style();
      out += "<a href=\"/" + t.board + "\" class=\"quotelink\">&gt;&gt;&gt;/" + t.board + "/</a>";
      return;
    } else if (safe_outside_href(anchor_href)) {
      close_open_style();
      out += "<a href=\"";
      append_escaped_attr(out, anchor_href);
      out += "\" rel=\"nofollow\">";
      // A link without text would have nothing to click on, so it shows its address.
      if (anchor_text.empty()) append_escaped_attr(out, anchor_href);
      else out += anchor_text;
      out += "</a>";
      return;
    }
    // Anything else keeps only its text.
    std::string text = std::move(anchor_text);
    // A moved-from string has an unspecified value, so it is cleared explicitly.
    anchor_text.clear();
    emit(text);
  }

  // The order of the tests matters: br and hr become breaks, void elements vanish, and anchors are
  // held back, all before anything is put on the stack.
  void open(const ElementInfo& e) {
    const auto n = e.name;
    if (n == "br") return line_break();
    if (n == "hr") return line_break();
    if (void_element(n)) return;
    if (n == "a") return start_anchor(e.href);
    if (skipped_element(n)) return push(n, Style::none, true);
    if (n == "p" || n == "div" || n == "li" || n == "tr" || n == "h1" || n == "h2" || n == "h3" || n == "h4" ||
        n == "blockquote") {
      // Breaks go between blocks, not ahead of the first: two paragraphs "a" and "b" give a, one
      // break, b.
      if (para_seen || !out.empty() || in_anchor) line_break();
      para_seen = true;
      Style st = Style::none;
      if (n == "p" && has_class(e.cls, "quote")) st = Style::quote;
      // Only h1 to h4 can start with 'h' in this branch, as hr has returned above.
      if (n[0] == 'h') st = Style::bold;
      return push(n, st, false);
    }
    push(n, style_of(e), false);
  }

  // Anchors are tracked by in_anchor and are never on the stack, so pop_to could not find them.
  void close(std::string_view n) {
    if (n == "a") return end_anchor();
    pop_to(n);
  }

  // The anchor goes first, because ending it may emit text that opens a style. The output is moved
  // out, so this is to be called once.
  std::string finish() {
    end_anchor();
    close_open_style();
    return std::move(out);
  }
};

// The writer owns the State through a raw pointer; its copy operations are deleted, so the
// destructor frees it exactly once.
CommentWriter::CommentWriter(const MarkupContext& ctx) : s_(new State(ctx)) {}
CommentWriter::~CommentWriter() { delete s_; }
void CommentWriter::open(const ElementInfo& e) { s_->open(e); }
void CommentWriter::close(std::string_view name) { s_->close(name); }
void CommentWriter::text_html(std::string_view raw) { s_->text(raw, true); }
void CommentWriter::text_plain(std::string_view text) { s_->text(text, false); }
void CommentWriter::line_break() { s_->line_break(); }
void CommentWriter::reserve(std::size_t bytes) { s_->out.reserve(bytes); }
std::string CommentWriter::finish() { return s_->finish(); }

namespace {

// The few entities an attribute value in the engines' markup carries.
std::string decode_attr(std::string_view v) {
  std::string out;
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '&') {
      const auto rest = v.substr(i);
      const std::pair<std::string_view, char> known[] = {
          {"&amp;", '&'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&#039;", '\''}, {"&#x27;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}};
      bool hit = false;
      for (const auto& [ent, ch] : known) {
        if (rest.starts_with(ent)) {
          out += ch;
          i += ent.size() - 1;
          hit = true;
          break;
        }
      }
      if (hit) continue;
    }
    out += v[i];
  }
  return out;
}

// Reads one tag's inside (between "<" and ">") and hands it to the writer.
void read_tag(std::string_view tag, CommentWriter& w) {
  bool closing = false;
  std::size_t i = 0;
  if (i < tag.size() && tag[i] == '/') {
    closing = true;
    ++i;
  }
  const std::size_t name_start = i;
  while (i < tag.size() && is_alnum(static_cast<unsigned char>(tag[i])) && i - name_start < 16) ++i;
  // A tag with no name, such as "</>", is dropped without reaching the writer.
  if (i == name_start) return;
  std::string name(tag.substr(name_start, i - name_start));
  for (auto& c : name) c = to_lower(static_cast<unsigned char>(c));
  if (closing) {
    w.close(name);
    return;
  }
  // The class and colour are views into the tag, while href needs a string of its own because
  // decoding changes it. Both live until the open call below returns.
  std::string_view cls, color;
  std::string href;
  while (i < tag.size()) {
    while (i < tag.size() && (is_space(static_cast<unsigned char>(tag[i])) || tag[i] == '/')) ++i;
    const std::size_t an = i;
    while (i < tag.size() && !is_space(static_cast<unsigned char>(tag[i])) && tag[i] != '=' && tag[i] != '/') ++i;
    const std::string_view attr = tag.substr(an, i - an);
    while (i < tag.size() && is_space(static_cast<unsigned char>(tag[i]))) ++i;
    std::string_view value;
    if (i < tag.size() && tag[i] == '=') {
      ++i;
      while (i < tag.size() && is_space(static_cast<unsigned char>(tag[i]))) ++i;
      // A quoted value runs to the same kind of quote, or to the end of the tag if that is
      // missing. An unquoted one ends only at white space, so the slashes of an address stay in
      // it.
      if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
        const char q = tag[i++];
        const std::size_t vs = i;
        while (i < tag.size() && tag[i] != q) ++i;
        value = tag.substr(vs, i - vs);
        if (i < tag.size()) ++i;
      } else {
        const std::size_t vs = i;
        while (i < tag.size() && !is_space(static_cast<unsigned char>(tag[i]))) ++i;
        value = tag.substr(vs, i - vs);
      }
    }
    // Reached for a '=' with no name before it, whose value is discarded, or at the end of the
    // tag.
    if (attr.empty()) {
      if (i < tag.size()) ++i;
      continue;
    }
    if (equal_lower(attr, "class")) cls = value;
    else if (equal_lower(attr, "href")) href = decode_attr(value);
    else if (equal_lower(attr, "color")) color = value;
  }
  w.open(ElementInfo{name, cls, href, color});
}

}  // namespace

// text_start marks the first byte not yet given to the writer, and i is where the search goes on.
// A '<' that starts no tag, as in "a <3", is merely stepped over; it stays in the pending text and
// is escaped with it.
std::string translate_comment(std::string_view html, const MarkupContext& ctx) {
  CommentWriter w(ctx);
  w.reserve(html.size() + 64);
  std::size_t text_start = 0;
  std::size_t i = 0;
  bool no_more_gt = false;
  const std::size_t n = html.size();
  while (i < n) {
    if (no_more_gt) break;
    if (html[i] != '<') {
      const std::size_t lt = html.find('<', i);
      if (lt == std::string_view::npos) break;
      i = lt;
    }
    if (i + 1 >= n) break;
    const char next = html[i + 1];
    const bool tag_like = next == '/' || next == '!' || is_alpha(static_cast<unsigned char>(next));
    if (!tag_like) {
      ++i;
      continue;
    }
    const std::size_t end = html.find('>', i + 1);
    if (end == std::string_view::npos) {
      // With no '>' to the right, no later '<' can be a tag either. Stopping here avoids searching
      // to the end again for each of them, which keeps the scan linear.
      no_more_gt = true;
      continue;
    }
    // Text ahead of the tag goes out first, while the styles in force before the tag still apply.
    w.text_html(html.substr(text_start, i - text_start));
    if (next == '!') {
      if (html.substr(i, 4) == "<!--") {
        const std::size_t close = html.find("-->", i + 4);
        // A comment that is never closed ends at its first '>' instead of swallowing the rest.
        i = close == std::string_view::npos ? end + 1 : close + 3;
      } else {
        i = end + 1;
      }
    } else {
      read_tag(html.substr(i + 1, end - i - 1), w);
      i = end + 1;
    }
    text_start = i;
  }
  w.text_html(html.substr(text_start));
  return w.finish();
}

// Board and thread are left empty, as only anchors use them and plain text opens none. "a\r\nb"
// becomes a, one break, b.
std::string plain_comment(std::string_view text) {
  CommentWriter w(MarkupContext{{}, 0, true});
  w.text_plain(text);
  return w.finish();
}

}  // namespace dw::proxy
