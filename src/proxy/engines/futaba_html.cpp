/*
 * Reads HTML pages through libxml2 and offers the small set of queries the futaba adapter needs.
 * Bytes go through decode_page first, because Document takes UTF-8 only; its root is then searched
 * with `elements`, or handed to `text` and `write_comment`. Those three share one iterative walk.
 * Nodes belong to the Document and are valid only while it lives, whereas attributes and text come
 * back as copies.
 */
#include "proxy/engines/futaba_html.h"

#include <cctype>
#include <vector>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include "proxy/engines/text_encoding.h"

namespace dw::proxy::html {

namespace {

constexpr std::size_t max_walk_depth = 512;

std::string_view as_view(const xmlChar* s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view{};
}

bool is_text(const xmlNode* n) { return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE; }

// Walks the nodes below `top` in document order, with a stack of its own.
// `enter(node)` says whether to go into its children (into), not (skip), or
// to end the walk (stop); past max_walk_depth nothing is gone into. `leave`
// hears each element once its children are done, at once when it was not
// gone into.
template <typename Node, typename Enter, typename Leave>
void walk(Node* top, Enter&& enter, Leave&& leave) {
  // Holds the ancestors of `c` below `top`. Being on the heap, it lets deeply nested pages be
  // walked without deep recursion.
  std::vector<Node*> stack;
  for (Node* c = top->children; c;) {
    const Walk w = enter(c);
    if (w == Walk::stop) return;
    if (w == Walk::into && c->children && stack.size() < max_walk_depth) {
      stack.push_back(c);
      c = c->children;
      continue;
    }
    if (c->type == XML_ELEMENT_NODE) leave(c);
    // At the last sibling, climb until an ancestor has a next one, closing each on the way. With
    // the stack empty, `c` has no next sibling and the walk ends.
    while (c && !c->next && !stack.empty()) {
      c = stack.back();
      stack.pop_back();
      leave(c);
    }
    c = c ? c->next : nullptr;
  }
}

}  // namespace

Document::Document(std::string_view utf8) {
  // libxml2 takes the length as an int. A larger text leaves the document empty: root() is then
  // null, and `elements` visits nothing.
  if (utf8.size() > static_cast<std::size_t>(INT32_MAX)) return;
  // The text is UTF-8 by now, so a charset the page declares must not be applied a second time.
  const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                      HTML_PARSE_COMPACT | HTML_PARSE_IGNORE_ENC;
  doc_ = htmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8", options);
}

Document::~Document() {
  if (doc_) xmlFreeDoc(doc_);
}

xmlNode* Document::root() const { return doc_ ? xmlDocGetRootElement(doc_) : nullptr; }

std::string_view name(const xmlNode* n) {
  if (!n || n->type != XML_ELEMENT_NODE) return {};
  return as_view(n->name);  // the HTML parser lower-cases element names
}

std::optional<std::string> attr(const xmlNode* n, const char* key) {
  if (!n || n->type != XML_ELEMENT_NODE) return std::nullopt;
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(key));
  if (!v) return std::nullopt;
  // An attribute that is present but empty gives an empty string, an absent one nullopt. libxml2
  // allocates the value, so it is copied and freed.
  std::string out(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return out;
}

bool has_class(const xmlNode* n, std::string_view token) {
  const auto cls = attr(n, "class");
  if (!cls) return false;
  std::string_view c = *cls;
  std::size_t i = 0;
  while (i < c.size()) {
    while (i < c.size() && std::isspace(static_cast<unsigned char>(c[i]))) ++i;
    std::size_t j = i;
    while (j < c.size() && !std::isspace(static_cast<unsigned char>(c[j]))) ++j;
    // Whole tokens are compared: "cno" is not found in class "cnox".
    if (j > i && c.substr(i, j - i) == token) return true;
    i = j;
  }
  return false;
}

void elements(xmlNode* top, const std::function<Walk(xmlNode*)>& visit) {
  if (!top) return;
  walk(top, [&](xmlNode* c) { return c->type == XML_ELEMENT_NODE ? visit(c) : Walk::skip; }, [](xmlNode*) {});
}

std::string text(const xmlNode* n) {
  std::string out;
  if (!n) return out;
  if (is_text(n)) return std::string(as_view(n->content));
  walk(
      n,
      [&](const xmlNode* c) {
        if (is_text(c)) out += as_view(c->content);
        return c->type == XML_ELEMENT_NODE ? Walk::into : Walk::skip;
      },
      [](const xmlNode*) {});
  return out;
}

void write_comment(const xmlNode* n, CommentWriter& w) {
  if (!n) return;
  walk(
      n,
      [&](const xmlNode* c) {
        // Text goes to the writer in document order between the open and close calls of its
        // elements, which `walk` keeps paired.
        if (is_text(c)) w.text_plain(as_view(c->content));
        if (c->type != XML_ELEMENT_NODE) return Walk::skip;
        const auto cls = attr(c, "class").value_or("");
        const auto href = attr(c, "href").value_or("");
        const auto color = attr(c, "color").value_or("");
        w.open(ElementInfo{name(c), cls, href, color});
        return Walk::into;
      },
      [&](const xmlNode* c) { w.close(name(c)); });
}

std::string decode_page(std::string_view bytes) {
  // Being valid UTF-8 is not enough: the page must also declare it within its first 4096 bytes, in
  // any letter case. Everything else is read as CP932.
  if (valid_utf8(bytes)) {
    std::string head(bytes.substr(0, 4096));
    for (auto& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (head.find("charset=utf-8") != std::string::npos || head.find("charset=\"utf-8\"") != std::string::npos) {
      return std::string(bytes);
    }
  }
  return cp932_to_utf8(bytes);
}

}  // namespace dw::proxy::html
