/*
 * Checks how a board's entry is judged work-safe and how a board list is cut down to such boards.
 * The first test feeds single entries to the judgement; the second applies it to a whole list, by
 * filtering and by looking up one name. An entry with no usable mark counts as not work-safe, in
 * both.
 */
#include <gtest/gtest.h>

#include "proxy/board_rating.h"

namespace dw::proxy {
namespace {

using nlohmann::json;

TEST(ProxyBoardRating, OnlyABoardMarkedWorkSafeCountsAsWorkSafe) {
  struct Case {
    const char* board;
    bool worksafe;
  };
  // Marks are tried in order: ws_board, is_nsfw, nsfw, category. One with an unusable value, such
  // as is_nsfw 2, is passed over for the next. Entries that are not objects give false instead of
  // throwing.
  const Case cases[] = {
      {R"({"board":"g","ws_board":1})", true},
      {R"({"board":"g","ws_board":"1"})", true},
      {R"({"board":"b","ws_board":0})", false},
      {R"({"board":"b","ws_board":"0","is_nsfw":false})", false},    // ws_board decides first
      {R"({"board":"x","ws_board":1,"is_nsfw":true})", true},
      {R"({"board":"x","is_nsfw":false,"nsfw":true})", true},         // is_nsfw before nsfw
      {R"({"board":"x","is_nsfw":"maybe","nsfw":"no"})", true},       // an unknown word leaves it to nsfw
      {R"({"board":"x","is_nsfw":" YES "})", false},
      {R"({"board":"x","nsfw":"sfw"})", true},
      {R"({"board":"x","is_nsfw":2})", false},                        // no mark at all
      {R"({"board":"x","category":" SFW "})", true},
      {R"({"board":"x","category":"worksafe"})", true},
      {R"({"board":"x","category":"adult"})", false},
      {R"({"board":"x","category":"games"})", false},
      {R"({"board":"g","title":"Technology"})", false},               // no mark: NSFW for appstore
      {R"({"board":"x","ws_board":[1],"is_nsfw":{"a":1},"category":7})", false},
      {R"("g")", false},
      {R"(null)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.board);
    EXPECT_EQ(is_worksafe_board(json::parse(c.board)), c.worksafe);
  }
}

TEST(ProxyBoardRating, TheListKeepsItsOtherKeysAndOnlyWorkSafeBoards) {
  // The unmarked q and the bare 7 are dropped along with b; g and sci keep their order.
  json list = json::parse(R"({"boards":[{"board":"g","ws_board":1},{"board":"b","ws_board":0},
                                       {"board":"q"},7,{"board":"sci","ws_board":"1"}],"troll_flags":{"a":"b"}})");
  json out = worksafe_board_list(list);
  ASSERT_EQ(out["boards"].size(), 2u);
  EXPECT_EQ(out["boards"][0]["board"], "g");
  EXPECT_EQ(out["boards"][1]["board"], "sci");
  EXPECT_EQ(out["troll_flags"]["a"], "b");
  EXPECT_TRUE(list_marks_worksafe(list, "g"));
  EXPECT_FALSE(list_marks_worksafe(list, "b"));
  EXPECT_FALSE(list_marks_worksafe(list, "q"));
  EXPECT_FALSE(list_marks_worksafe(list, "missing"));
  // A boards value that is not an array marks nothing.
  EXPECT_FALSE(list_marks_worksafe(json::parse(R"({"boards":7})"), "g"));
}

}  // namespace
}  // namespace dw::proxy
