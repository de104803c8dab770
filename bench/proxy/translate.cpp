// Translation cost of the engine adapters: a 3,000-post thread in each
// engine's own shape, translated into 4chan's shape, per post, against a
// plain JSON parse of the same bytes (goal: at most 3 times the parse).
//   cmake --build build/test --target bench_proxy_translate && build/test/bench/bench_proxy_translate
// With --emit DIR it also writes each engine's bytes to DIR/<engine>.json and
// its times to DIR/times.json, for bench/proxy/translate-vs-json-parse.mjs,
// which holds them against Node's JSON.parse of the same bytes.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "proxy/engines/engine.h"

using namespace dw::proxy;
using nlohmann::json;

namespace {

// Sets the size of each generated thread and is also the divisor for the time per post, so the
// generators must count the opening post in it.
constexpr int posts = 3000;

// Post 0 is the opening post, with "resto" 0; the others point to it with 1000. Each post links to
// the number before its own, so post 1005 quotes 1004 and the translator has a link to handle in
// every body.
std::string vichan_thread() {
  json p = json::array();
  for (int i = 0; i < posts; ++i) {
    json post = {{"no", 1000 + i}, {"resto", i ? 1000 : 0}, {"time", 1700000000 + i}, {"name", "Anonymous"},
                 {"id", "97e711"}, {"sticky", "0"}, {"locked", "0"}, {"cyclical", "0"},
                 {"com", "<p class=\"body-line ltr \"><a onclick=\"highlightReply('" + std::to_string(999 + i) +
                             "', event);\" href=\"/b/res/1000.html#" + std::to_string(999 + i) + "\">&gt;&gt;" +
                             std::to_string(999 + i) + "</a></p><p class=\"body-line ltr quote\">&gt;quoted words here</p>"
                             "<p class=\"body-line ltr \">Some reply text of a usual length, with a few words more.</p>"}};
    // One post in three has a file, the opening post included: 1,000 of the 3,000. Adding 10000 to
    // the index keeps the file names distinct and equally long.
    if (i % 3 == 0) {
      post.update({{"tim", "a4112168213cecee29edb4fc964138c74698ae91ab8014ad40bb1011768" + std::to_string(10000 + i)},
                   {"ext", ".png"}, {"fpath", 1}, {"w", 1600}, {"h", 829}, {"tn_w", 255}, {"tn_h", 132},
                   {"fsize", 89429}, {"filename", "file"}, {"md5", "lFpON7vUdQt0Z3Q83DeNNg=="}});
    }
    p.push_back(post);
  }
  return json({{"posts", p}}).dump();
}

std::string lynxchan_thread() {
  json p = json::array();
  // Starts at 1 because the opening post is the outer object itself, not an entry of "posts":
  // 2,999 replies and the opener make 3,000.
  for (int i = 1; i < posts; ++i) {
    json post = {{"postId", 1000 + i}, {"name", "Bernd"}, {"creation", "2019-06-01T17:03:10.169Z"},
                 {"markdown", "<a class=\"quoteLink\" href=\"/a/res/1000.html#" + std::to_string(999 + i) + "\">&gt;&gt;" +
                                  std::to_string(999 + i) + "</a>\r<br><span class=\"greenText\">&gt;quoted words</span>\r<br>"
                                  "Some reply text of a usual length, with a few words more."},
                 {"message", "plain"}, {"files", json::array()}};
    if (i % 3 == 0) {
      post["files"].push_back({{"originalName", "ssr.jpg"}, {"path", "/.media/9eb5f926cc9f3a9489f3ba9f693d" + std::to_string(i) + ".jpg"},
                               {"thumb", "/.media/t_9eb5f926cc9f3a9489f3ba9f693d" + std::to_string(i)}, {"mime", "image/jpeg"},
                               {"size", 191181}, {"width", 800}, {"height", 450}});
    }
    p.push_back(post);
  }
  return json({{"threadId", 1000}, {"subject", "s"}, {"markdown", "op"}, {"creation", "2019-06-01T16:10:01.564Z"},
               {"files", json::array()}, {"posts", p}}).dump();
}

// Replies are an object keyed by post number, without the opening post, which main supplies as an
// HTML page. The keys run from 1001 to 3999, all four digits, so the library's sorting of keys as
// strings is also their numeric order.
std::string futaba_replies() {
  json res = json::object();
  for (int i = 1; i < posts; ++i) {
    json r = {{"com", "<font color=\"#789922\">&gt;quoted words</font><br>Some reply text of a usual length."},
              {"name", "x"}, {"now", "24/05/30(木)01:05:00"}, {"ext", ""}, {"src", ""}, {"thumb", ""}, {"id", ""}, {"sub", ""}};
    // Overwrites the empty "ext", "src" and "thumb" set above and adds the measures, which posts
    // without a file lack altogether.
    if (i % 3 == 0) r.update({{"ext", ".jpg"}, {"src", "/b/src/17170001" + std::to_string(10000 + i) + ".jpg"},
                              {"thumb", "/b/thumb/17170001" + std::to_string(10000 + i) + "s.jpg"}, {"w", 800}, {"h", 600}, {"fsize", 1000}});
    res[std::to_string(1000 + i)] = r;
  }
  return json({{"dielong", "Sat, 01 Jun 2024 00:00:00 GMT"}, {"res", res}}).dump();
}

// Keeps the fastest of 15 rounds, as interruptions by other work can only make a round slower. The
// huge starting value lets the first round replace it.
template <typename F>
double best_ms(F&& f) {
  double best = 1e300;
  for (int round = 0; round < 15; ++round) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (ms < best) best = ms;
  }
  return best;
}

struct Row {
  std::string name;
  double parse_ms, translate_ms;
};
// Filled by report, one row per call, and read by emit, which therefore has to run after the
// reports.
std::vector<Row> rows;

void report(const char* name, const SiteContext& site, const Request& req, const std::vector<Answer>& answers,
            const std::string& json_bytes) {
  // Both timed calls add their result's size here and the printf below depends on the sum, so the
  // compiler cannot discard the work as unused.
  std::size_t sink = 0;
  const double parse = best_ms([&] { sink += json::parse(json_bytes).size(); });
  // Times the whole translation from raw answers to finished JSON text. With 10 ms for the parse
  // and 24 ms here, the row shows 8 us per post and a ratio of 2.40.
  const double tr = best_ms([&] { sink += translate(site, req, answers).json.size(); });
  std::printf("%-10s parse %7.2f ms  translate %7.2f ms  %6.2f us/post  ratio %.2f (goal <= 3)%s\n", name, parse, tr,
              tr * 1000 / posts, tr / parse, sink ? "" : " ");
  rows.push_back({name, parse, tr});
}

// The folder must exist already, since ofstream creates files but no directories. The names in the
// map have to equal those given to report, because times.json is keyed by the latter and the byte
// files are named by the former.
void emit(const std::string& dir, const std::map<std::string, const std::string*>& bytes) {
  for (const auto& [name, b] : bytes) std::ofstream(dir + "/" + name + ".json", std::ios::binary) << *b;
  json times = json::object();
  for (const auto& r : rows) times[r.name] = {{"parse_ms", r.parse_ms}, {"translate_ms", r.translate_ms}, {"posts", posts}};
  std::ofstream(dir + "/times.json") << times.dump(1);
}

}  // namespace

int main(int argc, char** argv) {
  // The same bytes serve 8kun, lainchan and 4chan; only the site's Source differs between those
  // runs, so their rows compare the adapters on equal input.
  const std::string v = vichan_thread();
  SiteContext eightkun{Source::eightkun, "https://8kun.test", "https://media.8kun.test", {}, ""};
  report("8kun", eightkun, Request{RequestKind::thread, "b", 1000}, {Answer{200, v, ""}}, v);
  SiteContext lain{Source::lainchan, "https://lainchan.test", "", {}, ""};
  report("lainchan", lain, Request{RequestKind::thread, "b", 1000}, {Answer{200, v, ""}}, v);
  const std::string l = lynxchan_thread();
  SiteContext endc{Source::endchan, "https://endchan.test", "", {}, ""};
  report("endchan", endc, Request{RequestKind::thread, "a", 1000}, {Answer{200, l, ""}}, l);
  SiteContext kohl{Source::kohlchan, "https://kohlchan.test", "", {}, ""};
  // Puts the endchan thread under "data" in an envelope. The wrapped text is also what the
  // baseline parses, so both timings cover the same bytes.
  const std::string wrapped = "{\"status\":\"ok\",\"data\":" + l + "}";
  report("kohlchan", kohl, Request{RequestKind::thread, "a", 1000}, {Answer{200, wrapped, ""}}, wrapped);
  SiteContext twochan{Source::twochan, "", "", {{"may", "https://may.2chan.test"}}, "https://proxy.test/api/img/2chan"};
  const std::string page = "<html><body><div class=\"thre\" data-res=\"1000\"><span class=\"cno\">No.1000</span><blockquote>op</blockquote></div></body></html>";
  const std::string f = futaba_replies();
  // Two answers, in this order: the page with the opening post, then the replies. The baseline
  // parses only the replies, as the page is HTML, so handling the page counts towards the
  // translation alone.
  report("2chan", twochan, Request{RequestKind::thread, "b", 1000}, {Answer{200, page, ""}, Answer{200, f, ""}}, f);
  SiteContext fourchan{Source::fourchan, "https://a.4cdn.test", "", {}, ""};
  report("4chan", fourchan, Request{RequestKind::thread, "b", 1000}, {Answer{200, v, ""}}, v);
  // The map holds pointers, not copies; the strings live until main returns. With any other
  // arguments the table is printed and no file is written.
  if (argc == 3 && std::string_view(argv[1]) == "--emit")
    emit(argv[2], {{"8kun", &v}, {"lainchan", &v}, {"endchan", &l}, {"kohlchan", &wrapped}, {"2chan", &f}, {"4chan", &v}});
  return 0;
}
