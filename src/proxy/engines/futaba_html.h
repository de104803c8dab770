// 2chan's pages read with libxml2's HTML parser (recovering, no network, the
// bytes already decoded to UTF-8), and walked without recursion so a page's
// nesting cannot reach the stack.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "proxy/engines/markup.h"

typedef struct _xmlNode xmlNode;
typedef struct _xmlDoc xmlDoc;

namespace dw::proxy::html {

class Document {
 public:
  // Parses UTF-8 text; `root()` is null when nothing could be read.
  explicit Document(std::string_view utf8);
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  xmlNode* root() const;

 private:
  xmlDoc* doc_ = nullptr;
};

// Element name in lower case ("" for other nodes).
std::string_view name(const xmlNode* n);
std::optional<std::string> attr(const xmlNode* n, const char* key);
bool has_class(const xmlNode* n, std::string_view token);

enum class Walk { into, skip, stop };
// Visits the elements below `top` in document order; the callback says whether
// to go into an element's children, skip them, or stop.
void elements(xmlNode* top, const std::function<Walk(xmlNode*)>& visit);

// The text below `n`, entities decoded.
std::string text(const xmlNode* n);

// Feeds the markup below `n` (its children, not `n` itself) to a comment writer.
void write_comment(const xmlNode* n, CommentWriter& w);

// Page bytes as UTF-8: CP932 unless the bytes are well-formed UTF-8 and the
// page says it is UTF-8.
std::string decode_page(std::string_view bytes);

}  // namespace dw::proxy::html
