/*
 * Rebuilds a policy string around the digests of one document. The stored text is parsed into a
 * list of directives, digests are merged in for scripts and then for styles, and the list is
 * joined again. A vector is used rather than a map because the order of directives must survive
 * the round trip.
 */
#include "core/assets/csp_header.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace dw::assets {

namespace {

struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && is_space(s[i])) ++i;
    std::size_t j = i;
    while (j < s.size() && !is_space(s[j])) ++j;
    // Leading, trailing and repeated blanks produce no empty words, so a blank segment gives an
    // empty list.
    if (j > i) out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

std::vector<Directive> parse(std::string_view stored) {
  std::vector<Directive> out;
  std::size_t start = 0;
  // The bound is inclusive because `start` equals the size after a final ";". That pass sees an
  // empty segment, then `start` becomes size + 1 and the loop ends.
  while (start <= stored.size()) {
    std::size_t end = stored.find(';', start);
    if (end == std::string_view::npos) end = stored.size();
    std::vector<std::string> w = words(stored.substr(start, end - start));
    start = end + 1;
    // Skipping empty segments also guarantees that w.front() and w.begin() + 1 below are valid.
    if (w.empty()) continue;
    Directive d{std::move(w.front()), {std::make_move_iterator(w.begin() + 1), std::make_move_iterator(w.end())}};
    auto same = std::find_if(out.begin(), out.end(), [&](const Directive& e) { return e.name == d.name; });
    // The replacement keeps the place of the earlier directive: "a x; b y; a z" becomes "a z; b
    // y".
    if (same != out.end()) *same = std::move(d);
    else out.push_back(std::move(d));
  }
  return out;
}

void add_digests(std::vector<Directive>& policy, std::string_view name, CspDigest::Kind kind,
                 std::span<const CspDigest> digests) {
  // Leaving before the look-up keeps a kind without digests from creating a directive that holds
  // only "'self'".
  if (std::none_of(digests.begin(), digests.end(), [&](const CspDigest& d) { return d.kind == kind; })) return;
  auto it = std::find_if(policy.begin(), policy.end(), [&](const Directive& e) { return e.name == name; });
  if (it == policy.end()) {
    policy.push_back({std::string(name), {}});
    // push_back may reallocate the vector, so the iterator has to be taken again.
    it = policy.end() - 1;
  }
  if (std::find(it->sources.begin(), it->sources.end(), "'self'") == it->sources.end())
    it->sources.emplace_back("'self'");
  // Values are appended unchanged, without added quotes. With one script digest D, "img-src x"
  // becomes "img-src x; script-src 'self' D".
  for (const CspDigest& d : digests)
    if (d.kind == kind) it->sources.emplace_back(d.value);
}

}  // namespace

std::string build_policy_header(std::string_view stored, std::span<const CspDigest> digests) {
  std::vector<Directive> policy = parse(stored);
  add_digests(policy, "script-src", CspDigest::Kind::Script, digests);
  add_digests(policy, "style-src", CspDigest::Kind::Style, digests);
  std::string out;
  for (const Directive& d : policy) {
    if (!out.empty()) out.append("; ");
    out.append(d.name);
    for (const std::string& s : d.sources) {
      out.push_back(' ');
      out.append(s);
    }
  }
  return out;
}

}  // namespace dw::assets
