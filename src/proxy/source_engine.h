// What the core asks of the engine adapters: which upstream requests an
// answer takes, and the translation of their answers into 4chan's shape.
// The core does the fetching, pacing, caching and failures around them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "proxy/http_types.h"

namespace dw::proxy {

enum class AnswerKind { Boards, Catalog, Thread };

struct AnswerQuery {
  std::string_view source;  // the page's source id
  AnswerKind kind;
  std::string_view board;   // empty for Boards
  std::uint64_t thread = 0;
};

// One request on a source's host.
struct UpstreamStep {
  std::string host_key;  // the configuration's host key: "lainchan", "twochanMay"
  std::string target;    // path and query, starting with "/"
  Headers headers;       // the engine's own (a cookie, say); site headers are added by the core
  bool expects_html = false;  // an HTML page is the answer, not a challenge
};

// What came back for one step (a 304 already replaced by the kept answer).
struct StepAnswer {
  int status = 0;
  std::string_view content_type;
  std::string_view body;
};

struct Translation {
  enum class Outcome { Ok, Gone, Challenge, Malformed };
  Outcome outcome = Outcome::Malformed;
  std::string json;     // the answer in 4chan's shape, when Ok
  std::string message;  // what was wrong, otherwise
};

class SourceEngines {
 public:
  virtual ~SourceEngines() = default;
  // The requests, in order; none for an answer the engine knows by itself
  // (a fixed board list).
  virtual std::vector<UpstreamStep> plan(const AnswerQuery& query) const = 0;
  // Every step's answer had a 2xx status. Must not throw.
  virtual Translation translate(const AnswerQuery& query, std::span<const StepAnswer> answers) const = 0;
};

}  // namespace dw::proxy
