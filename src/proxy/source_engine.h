// What the core asks of the engine adapters (engines/engine.h): which
// upstream requests an answer takes, and the verdict on their answers. The
// core does the fetching, pacing, caching and failures around them; tests of
// the core hand in stand-in engines through this seam.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "proxy/http_types.h"
#include "proxy/sites.h"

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
  Headers headers;       // the engine's own (a Referer, a cookie); the site's are added by the core
};

// What came back for one step (a 304 already replaced by the kept answer).
struct StepAnswer {
  int status = 0;
  std::string_view content_type;
  std::string_view body;
};

struct EngineVerdict {
  enum class Outcome { Ok, Gone, Missing, Challenge, Status, TooLarge, Malformed };
  Outcome outcome = Outcome::Malformed;
  std::string json;     // the answer in 4chan's shape, when Ok
  std::string message;  // what was wrong, otherwise
  bool as_sent = false;  // Ok: the answer is the first upstream answer's bytes as they came (`json` empty)
};

struct EnginePlan {
  std::vector<UpstreamStep> steps;  // none for an answer the engine knows by itself
  std::optional<EngineVerdict> refusal;  // the request names nothing the source could have
};

class SourceEngines {
 public:
  virtual ~SourceEngines() = default;
  virtual EnginePlan plan(const AnswerQuery& query) const = 0;
  // The answers in the order of the plan's steps, whatever their status. Must not throw.
  virtual EngineVerdict translate(const AnswerQuery& query, std::span<const StepAnswer> answers) const = 0;
};

// The real adapters, over the sites' origins. `proxy_base` is the page's
// proxy base ("<proxy endpoint>/api"), under which 2chan's media addresses
// are written in relay form.
class Adapters : public SourceEngines {
 public:
  Adapters(SiteOrigins origins, std::string proxy_base);
  EnginePlan plan(const AnswerQuery& query) const override;
  EngineVerdict translate(const AnswerQuery& query, std::span<const StepAnswer> answers) const override;

 private:
  SiteOrigins origins_;
  std::string proxy_base_;
};

}  // namespace dw::proxy
