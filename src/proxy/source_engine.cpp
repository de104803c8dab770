/*
 * Converts between the core's types and the engines'. plan turns a query into steps keyed by host,
 * and translate turns the answers to those steps into one verdict. Neither keeps anything between
 * calls: both rebuild the site context from the stored origins and proxy base, so translate must
 * be given the same query as plan, with the answers in step order.
 */
#include "proxy/source_engine.h"

#include "proxy/engines/engine.h"

namespace dw::proxy {
namespace {

Request request_of(const AnswerQuery& q) {
  Request r;
  r.kind = q.kind == AnswerKind::Boards    ? RequestKind::boards
           : q.kind == AnswerKind::Catalog ? RequestKind::catalog
                                           : RequestKind::thread;
  r.board = std::string(q.board);
  r.thread = q.thread;
  return r;
}

EngineVerdict verdict_of(const Failure& f) {
  using O = EngineVerdict::Outcome;
  O outcome = O::Malformed;
  switch (f.kind) {
    case FailureKind::not_found: outcome = O::Missing; break;
    case FailureKind::gone: outcome = O::Gone; break;
    case FailureKind::challenge: outcome = O::Challenge; break;
    case FailureKind::status: outcome = O::Status; break;
    case FailureKind::too_large: outcome = O::TooLarge; break;
    case FailureKind::malformed:
    case FailureKind::shape: outcome = O::Malformed; break;
  }
  return {outcome, {}, f.message};
}

}  // namespace

Adapters::Adapters(SiteOrigins origins, std::string proxy_base)
    : origins_(std::move(origins)), proxy_base_(std::move(proxy_base)) {}

static SiteContext context_of(Source source, const SiteOrigins& origins, const std::string& proxy_base) {
  SiteContext site;
  site.source = source;
  // Relies on every Source having an id that find_source knows; a new source needs its row there
  // as well.
  const SourceInfo* info = find_source(source_id(source));
  site.origin = origins.origin(info->data_host);
  if (source == Source::eightkun) site.media_origin = origins.origin("eightkunMedia");
  if (source == Source::twochan) {
    site.servers = {{"may", origins.origin("twochanMay")},
                    {"img", origins.origin("twochanImg")},
                    {"dat", origins.origin("twochanDat")}};
    // With a proxy base ending in "/api", read_route takes what follows "/api/img/2chan/" as the
    // relay's path, whose first segment must be one of the server names above.
    site.relay_base = proxy_base + "/img/2chan";
  }
  return site;
}

EnginePlan Adapters::plan(const AnswerQuery& query) const {
  EnginePlan plan;
  auto source = source_from_id(query.source);
  if (!source) {
    plan.refusal = EngineVerdict{EngineVerdict::Outcome::Missing, {}, "no such source"};
    return plan;
  }
  Upstream up = upstream_requests(context_of(*source, origins_, proxy_base_), request_of(query));
  if (up.failure) {
    plan.refusal = verdict_of(*up.failure);
    return plan;
  }
  for (auto& r : up.requests) {
    UpstreamStep step;
    // The engine names an origin, while the core works by host key, so the origin has to match one
    // in origins_ exactly.
    step.host_key = origins_.key_of(r.origin);
    step.target = std::move(r.target);
    for (auto& h : r.headers) step.headers.emplace_back(std::move(h.name), std::move(h.value));
    // Steps built before this point stay in the plan, so a caller has to look at refusal before
    // using steps.
    if (step.host_key.empty()) {
      plan.refusal = EngineVerdict{EngineVerdict::Outcome::Malformed, {}, "no host is set for " + r.origin};
      return plan;
    }
    plan.steps.push_back(std::move(step));
  }
  return plan;
}

EngineVerdict Adapters::translate(const AnswerQuery& query, std::span<const StepAnswer> answers) const {
  auto source = source_from_id(query.source);
  if (!source) return {EngineVerdict::Outcome::Missing, {}, "no such source"};
  std::vector<Answer> in;
  in.reserve(answers.size());
  for (const auto& a : answers) in.push_back(Answer{a.status, a.body, a.content_type});
  // The qualified name is needed, since the member function of the same name hides the free one.
  Translation t = dw::proxy::translate(context_of(*source, origins_, proxy_base_), request_of(query), in, true);
  if (t.failure) return verdict_of(*t.failure);
  return {EngineVerdict::Outcome::Ok, std::move(t.json), {}, t.as_sent};
}

}  // namespace dw::proxy
