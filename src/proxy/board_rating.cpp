/*
 * Decides from a board's JSON marks whether it is work-safe, and filters or queries whole board
 * lists by that decision. is_worksafe_board holds the rule, with flag turning loosely typed marks
 * into yes, no or no mark; the list functions apply it to each entry under "boards". Input of an
 * unexpected shape does not throw: a list without a "boards" array comes back unchanged or yields
 * no names.
 */
#include "proxy/board_rating.h"

#include <optional>
#include <string>

namespace dw::proxy {
namespace {

// Changes ASCII letters and whitespace only, so the result does not depend on the locale.
std::string trimmed_lower(std::string s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.back())) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && space(s[i])) ++i;
  s.erase(0, i);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// true: NSFW, false: work-safe, none: no mark.
std::optional<bool> flag(const nlohmann::json& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) {
    double d = v.get<double>();
    if (d == 1) return true;
    if (d == 0) return false;
    // A number other than 0 or 1 counts as no mark, which lets the caller try its next key.
    return std::nullopt;
  }
  if (!v.is_string()) return std::nullopt;
  std::string t = trimmed_lower(v.get<std::string>());
  for (auto yes : {"1", "true", "yes", "y", "on", "nsfw", "adult"})
    if (t == yes) return true;
  for (auto no : {"0", "false", "no", "n", "off", "sfw", "worksafe"})
    if (t == no) return false;
  return std::nullopt;
}

// A missing key gives a reference to one static null, so callers can bind the result without a
// lifetime problem.
const nlohmann::json& field(const nlohmann::json& o, const char* key) {
  static const nlohmann::json kNull;
  auto it = o.find(key);
  return it == o.end() ? kNull : *it;
}

}  // namespace

bool is_worksafe_board(const nlohmann::json& board) {
  if (!board.is_object()) return false;
  const auto& ws = field(board, "ws_board");
  if ((ws.is_number() && ws.get<double>() == 0) || (ws.is_string() && ws.get<std::string>() == "0")) return false;
  if ((ws.is_number() && ws.get<double>() == 1) || (ws.is_string() && ws.get<std::string>() == "1")) return true;
  auto nsfw = flag(field(board, "is_nsfw"));
  // Asked only when is_nsfw gave no mark: is_nsfw "maybe" with nsfw 0 ends as work-safe, while
  // is_nsfw 1 with nsfw 0 does not.
  if (!nsfw) nsfw = flag(field(board, "nsfw"));
  if (nsfw) return !*nsfw;
  const auto& category = field(board, "category");
  if (category.is_string()) {
    std::string c = trimmed_lower(category.get<std::string>());
    if (c == "safe" || c == "sfw" || c == "worksafe") return true;
  }
  return false;
}

nlohmann::json worksafe_board_list(const nlohmann::json& answer) {
  nlohmann::json out = answer;
  auto boards = out.find("boards");
  if (boards == out.end() || !boards->is_array()) return out;
  // Boards are moved out of the copy, not out of the caller's answer, and keep their order.
  nlohmann::json kept = nlohmann::json::array();
  for (auto& b : *boards)
    if (is_worksafe_board(b)) kept.push_back(std::move(b));
  *boards = std::move(kept);
  return out;
}

std::set<std::string, std::less<>> worksafe_board_names(const nlohmann::json& answer) {
  std::set<std::string, std::less<>> names;
  if (!answer.is_object()) return names;
  auto boards = answer.find("boards");
  if (boards == answer.end() || !boards->is_array()) return names;
  for (const auto& b : *boards) {
    if (!b.is_object()) continue;
    const auto& id = field(b, "board");
    if (id.is_string() && is_worksafe_board(b)) names.insert(id.get<std::string>());
  }
  return names;
}

bool list_marks_worksafe(const nlohmann::json& answer, std::string_view board) {
  return worksafe_board_names(answer).contains(board);
}

}  // namespace dw::proxy
