// Whether a board in 4chan's shape may be shown under mode "appstore": only
// a board its source marks work-safe. The marks are read as the page reads
// them (ws_board, then is_nsfw, then nsfw, then category), but a board with no
// mark at all counts as NSFW here.
#pragma once

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <string_view>

namespace dw::proxy {

bool is_worksafe_board(const nlohmann::json& board);

// The same list with only its work-safe boards: the answer {boards: [...]}
// with every other key kept.
nlohmann::json worksafe_board_list(const nlohmann::json& answer);

// The names of the boards the list marks work-safe.
std::set<std::string, std::less<>> worksafe_board_names(const nlohmann::json& answer);

// Whether the list names this board and marks it work-safe.
bool list_marks_worksafe(const nlohmann::json& answer, std::string_view board);

}  // namespace dw::proxy
