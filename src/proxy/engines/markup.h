// Comment markup of the engines, rewritten into the markup 4chan's comments
// use: <br>, <span class="quote">, <s>, <b>, <i>, <pre class="prettyprint">,
// quote links <a href="#p<no>" class="quotelink">, cross links
// <a href="/<b>/thread/<t>#p<no>" class="quotelink">, and outside links with
// an http(s) address. Everything else is reduced to escaped text: no engine
// attribute (onclick, style, ...) and no unknown element reaches the page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dw::proxy {

struct MarkupContext {
  std::string_view board;      // the board the comment was read on
  std::uint64_t thread = 0;    // the thread it belongs to (0: unknown)
  bool newline_breaks = false; // "\n" in the text is a line break (LynxChan), not white space
};

// An element name and the attributes the rewriting reads.
struct ElementInfo {
  std::string_view name;   // lower case
  std::string_view cls;
  std::string_view href;   // entities already decoded
  std::string_view color;
};

// The rewriting as a stream: a tag scanner (translate_comment) and the 2chan
// page reader (a document tree) both feed it.
class CommentWriter {
 public:
  explicit CommentWriter(const MarkupContext& ctx);
  ~CommentWriter();
  CommentWriter(const CommentWriter&) = delete;
  CommentWriter& operator=(const CommentWriter&) = delete;

  void open(const ElementInfo& e);
  void close(std::string_view name);
  void text_html(std::string_view raw);   // text with HTML entities
  void text_plain(std::string_view text); // text as it reads
  void line_break();
  void reserve(std::size_t bytes);  // room for the rewritten markup, as a hint
  std::string finish();

 private:
  struct State;
  State* s_;
};

// Rewrites one engine comment (an HTML fragment). Linear in its length.
std::string translate_comment(std::string_view html, const MarkupContext& ctx);

// Plain text (LynxChan's `message`, 2chan's catalog snippets) as a comment:
// escaped, line ends as <br>.
std::string plain_comment(std::string_view text);

}  // namespace dw::proxy
