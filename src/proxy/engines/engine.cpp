/*
 * Turns a request for boards, a catalog or a thread into the addresses to fetch, and the fetched
 * answers into one translation. A caller first asks upstream_requests, fetches what it lists, and
 * hands the answers to translate in the same order, since `run` picks them by position. Both
 * choose their branch by the site's engine, looked up in one constant table of sources. Some board
 * lists need no fetching, so an empty request list without a failure is a valid result. Errors
 * travel as Failure values, and translate turns exceptions into them as well.
 */
#include "proxy/engines/engine.h"

#include <array>
#include <exception>

#include "proxy/engines/detail.h"

namespace dw::proxy {

namespace {

// One row ties a source to its public id, its display name and the engine whose formats it uses;
// sources that share an engine share its translation code.
struct SourceRow {
  Source source;
  std::string_view id;
  std::string_view name;
  Engine engine;
};

constexpr std::array<SourceRow, 6> sources = {{
    {Source::fourchan, "4chan", "4chan", Engine::fourchan},
    {Source::eightkun, "8kun", "8kun", Engine::vichan},
    {Source::lainchan, "lainchan", "Lainchan", Engine::vichan},
    {Source::endchan, "endchan", "Endchan", Engine::lynxchan},
    {Source::kohlchan, "kohlchan", "Kohlchan", Engine::lynxchan},
    {Source::twochan, "2chan", "2chan/Futaba", Engine::futaba},
}};

// A value without a row falls back to the first entry, so a new Source must get its row here or it
// would be treated as 4chan. The reference stays valid for the whole run, as do the names taken
// from it.
const SourceRow& row(Source s) {
  for (const auto& r : sources) {
    if (r.source == s) return r;
  }
  return sources[0];
}

using detail::fail;

}  // namespace

// The match is exact, case included: "lainchan" is found, the display name "Lainchan" is not.
std::optional<Source> source_from_id(std::string_view id) {
  for (const auto& r : sources) {
    if (r.id == id) return r.source;
  }
  return std::nullopt;
}

std::string_view source_id(Source s) { return row(s).id; }
std::string_view source_name(Source s) { return row(s).name; }
Engine engine_of(Source s) { return row(s).engine; }

std::string_view failure_kind_name(FailureKind k) {
  switch (k) {
    case FailureKind::not_found: return "not_found";
    case FailureKind::gone: return "gone";
    case FailureKind::challenge: return "challenge";
    case FailureKind::malformed: return "malformed";
    case FailureKind::shape: return "shape";
    case FailureKind::too_large: return "too_large";
    case FailureKind::status: return "status";
  }
  // Reached only by a value outside the enumeration.
  return "malformed";
}

// The result holds either a failure or the requests to make. Ids are checked before any address is
// built, so an impossible board or thread costs no fetch.
Upstream upstream_requests(const SiteContext& site, const Request& req) {
  Upstream up;
  const std::string name(source_name(site.source));
  if (req.kind != RequestKind::boards) {
    if (!detail::valid_board_id(req.board)) {
      up.failure = fail(FailureKind::not_found, name + " has no such board.");
      return up;
    }
    // Thread 0 and numbers above 2^53-1 are reported as gone, the same kind that check_status
    // gives a thread answered with 404.
    if (req.kind == RequestKind::thread && (req.thread == 0 || req.thread > static_cast<std::uint64_t>(detail::max_safe_integer))) {
      up.failure = fail(FailureKind::gone, name + " has no such thread.");
      return up;
    }
  }
  const std::string b = detail::encode_segment(req.board);
  const std::string no = std::to_string(req.thread);
  const auto add = [&](std::string origin, std::string target, std::vector<Header> headers = {}) {
    up.requests.push_back(UpstreamRequest{std::move(origin), std::move(target), std::move(headers)});
  };
  switch (engine_of(site.source)) {
    case Engine::fourchan:
      if (req.kind == RequestKind::boards) add(site.origin, "/boards.json");
      else if (req.kind == RequestKind::catalog) add(site.origin, "/" + b + "/catalog.json");
      else add(site.origin, "/" + b + "/thread/" + no + ".json");
      break;
    case Engine::vichan:
      if (req.kind == RequestKind::boards) {
        // For Lainchan the list stays empty, and `run` handles that case before it asks for an
        // answer.
        if (site.source == Source::eightkun) add(site.origin, "/boards.json");
        // Lainchan has no board list to ask for: its boards are a fixed table.
      } else if (req.kind == RequestKind::catalog) {
        add(site.origin, "/" + b + "/catalog.json");
      } else {
        add(site.origin, "/" + b + "/res/" + no + ".json");
      }
      break;
    case Engine::lynxchan: {
      std::vector<Header> referer{{"Referer", site.origin + "/"}};
      if (req.kind == RequestKind::boards) add(site.origin, "/boards.js?json=1", referer);
      else if (req.kind == RequestKind::catalog) add(site.origin, "/" + b + "/catalog.json", referer);
      else add(site.origin, "/" + b + "/res/" + no + ".json", referer);
      break;
    }
    case Engine::futaba: {
      if (req.kind == RequestKind::boards) break;
      const FutabaBoard* fb = find_futaba_board(req.board);
      // An unknown board takes end() without touching `fb`; a board whose server is not configured
      // for this site ends in the same not_found failure.
      const auto server = fb ? site.servers.find(fb->server) : site.servers.end();
      if (!fb || server == site.servers.end()) {
        up.failure = fail(FailureKind::not_found, name + " has no such board.");
        return up;
      }
      const std::string& origin = server->second;
      // The path uses the directory from the board table, not the encoded id, because the id asked
      // for only selects the table entry.
      const std::string dir(fb->directory);
      std::vector<Header> referer{{"Referer", origin + "/"}};
      if (req.kind == RequestKind::catalog) {
        auto headers = referer;
        // The catalog's grid: 15 columns of 10 rows in one page.
        headers.push_back({"Cookie", "cxyl=15x10x0x0x0"});
        add(origin, "/" + dir + "/futaba.php?mode=cat", std::move(headers));
      } else {
        // The order matters: the page goes first and the JSON replies second, as `run` passes
        // answers 0 and 1 to futaba_thread in those roles.
        add(origin, "/" + dir + "/res/" + no + ".htm", referer);
        add(origin, "/" + dir + "/futaba.php?mode=json&res=" + no, referer);
      }
      break;
    }
  }
  return up;
}

namespace {

// Each branch calls `need` before `status_of`, which indexes the answers without a check of its
// own. Answers beyond the number needed are ignored.
Translation run(const SiteContext& site, const Request& req, std::span<const Answer> answers) {
  const auto need = [&](std::size_t n) -> std::optional<Failure> {
    if (answers.size() < n) return fail(FailureKind::malformed, "missing upstream answer");
    return std::nullopt;
  };
  const auto status_of = [&](std::size_t i) { return detail::check_status(site, req, answers[i]); };
  const auto failed = [](Failure f) { return Translation{{}, std::move(f)}; };

  const Engine engine = engine_of(site.source);
  if (engine == Engine::vichan && req.kind == RequestKind::boards && site.source == Source::lainchan) {
    // The null pointer tells vichan_boards that no answer was fetched.
    return detail::vichan_boards(site, nullptr);
  }
  if (engine == Engine::futaba && req.kind == RequestKind::boards) return detail::futaba_boards_answer(site);
  if (engine == Engine::futaba && req.kind == RequestKind::thread) {
    // Both answers must be present and pass their status check; the page is judged first, so its
    // failure is the one reported when both fail.
    if (auto f = need(2)) return failed(*f);
    if (auto f = status_of(0)) return failed(*f);
    if (auto f = status_of(1)) return failed(*f);
    return detail::futaba_thread(site, req, answers[0], answers[1]);
  }
  if (auto f = need(1)) return failed(*f);
  if (auto f = status_of(0)) return failed(*f);
  const Answer& a = answers[0];
  switch (engine) {
    case Engine::fourchan:
      if (req.kind == RequestKind::boards) return detail::fourchan_boards(site, a);
      if (req.kind == RequestKind::catalog) return detail::fourchan_catalog(site, req, a);
      return detail::fourchan_thread(site, req, a);
    case Engine::vichan:
      if (req.kind == RequestKind::boards) return detail::vichan_boards(site, &a);
      if (req.kind == RequestKind::catalog) return detail::vichan_catalog(site, req, a);
      return detail::vichan_thread(site, req, a);
    case Engine::lynxchan:
      if (req.kind == RequestKind::boards) return detail::lynxchan_boards(site, a);
      if (req.kind == RequestKind::catalog) return detail::lynxchan_catalog(site, req, a);
      return detail::lynxchan_thread(site, req, a);
    case Engine::futaba:
      // Boards and threads of this engine have returned above, which leaves only the catalog.
      return detail::futaba_catalog(site, req, a);
  }
  return failed(fail(FailureKind::malformed, "unknown engine"));
}

}  // namespace

// The size limit is applied to every answer before any is parsed, so one oversized reply fails a
// two-part thread as a whole.
Translation translate(const SiteContext& site, const Request& req, std::span<const Answer> answers,
                      bool keep_as_sent) {
  try {
    for (const auto& a : answers) {
      if (a.body.size() > max_answer_bytes) {
        return Translation{{}, fail(FailureKind::too_large, std::string(source_name(site.source)) + " sent an answer too large to read.")};
      }
    }
    Translation t = run(site, req, answers);
    // With `as_sent` set, the first answer's body is itself the translation. It is copied unless
    // the caller keeps the answers and asks to use them directly. front() needs at least one
    // answer, so a translation made without any must not set the flag.
    if (t.as_sent && !keep_as_sent) t.json = std::string(answers.front().body);
    return t;
  } catch (const std::exception& e) {
    // Whatever a translator throws ends as a malformed failure, so callers have one kind of error
    // to handle.
    return Translation{{}, fail(FailureKind::malformed, std::string("could not read the answer: ") + e.what())};
  } catch (...) {
    return Translation{{}, fail(FailureKind::malformed, "could not read the answer")};
  }
}

}  // namespace dw::proxy
