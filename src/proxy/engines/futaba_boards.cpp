// 2chan's boards: it has no board-list endpoint, so the boards of the three
// servers the page knows (may, img, dat) are a fixed table, as 2chan's menu
// lists them. A board id is the directory on its server; where two servers
// share a directory ("b"), may keeps it and the others are named by their
// server ("img", "dat").
#include <array>

#include "proxy/engines/detail.h"

namespace dw::proxy {

namespace {

constexpr std::array<FutabaBoard, 32> table = {{
    {"25", "may", "25", "\xE9\xBA\xBB\xE9\x9B\x80"},  // 麻雀
    {"26", "may", "26", "\xE3\x81\x86\xE3\x81\xBE"},  // うま
    {"27", "may", "27", "\xE3\x81\xAD\xE3\x81\x93"},  // ねこ
    {"d", "dat", "d", "\xE3\x81\xA9\xE3\x81\x86\xE3\x81\xB6\xE3\x81\xA4"},  // どうぶつ
    {"w", "dat", "w", "\xE8\x99\xAB"},  // 虫
    {"49", "dat", "49", "\xE3\x82\xA2\xE3\x82\xAF\xE3\x82\xA2"},  // アクア
    {"t", "dat", "t", "\xE6\x96\x99\xE7\x90\x86"},  // 料理
    {"20", "dat", "20", "\xE7\x94\x98\xE5\x91\xB3"},  // 甘味
    {"21", "dat", "21", "\xE3\x83\xA9\xE3\x83\xBC\xE3\x83\xA1\xE3\x83\xB3"},  // ラーメン
    {"e", "dat", "e", "\xE3\x81\xAE\xE3\x82\x8A\xE3\x82\x82\xE3\x81\xAE"},  // のりもの
    {"j", "dat", "j", "\xE4\xBA\x8C\xE8\xBC\xAA"},  // 二輪
    {"45", "dat", "45", "\xE3\x82\xAB\xE3\x83\xA1\xE3\x83\xA9"},  // カメラ
    {"48", "dat", "48", "\xE5\xAE\xB6\xE9\x9B\xBB"},  // 家電
    {"r", "dat", "r", "\xE9\x89\x84\xE9\x81\x93"},  // 鉄道
    {"img2", "dat", "img2", "\xE4\xBA\x8C\xE6\xAC\xA1\xE5\x85\x83"},  // 二次元
    {"b", "may", "b", "\xE4\xBA\x8C\xE6\xAC\xA1\xE5\x85\x83\xE8\xA3\x8F(may)"},  // 二次元裏(may)
    {"id", "may", "id", "\xE4\xBA\x8C\xE6\xAC\xA1\xE5\x85\x83ID"},  // 二次元ID
    {"23", "dat", "23", "\xE3\x82\xB9\xE3\x83\x94\xE3\x82\xB0\xE3\x83\xA9"},  // スピグラ
    {"16", "dat", "16", "\xE4\xBA\x8C\xE6\xAC\xA1\xE5\x85\x83\xE3\x83\x8D\xE3\x82\xBF"},  // 二次元ネタ
    {"43", "dat", "43", "\xE4\xBA\x8C\xE6\xAC\xA1\xE5\x85\x83\xE6\xA5\xAD\xE7\x95\x8C"},  // 二次元業界
    {"webm", "may", "webm", "webm"},  // webm
    {"10", "dat", "10", "\xE3\x83\x8D\xE3\x83\x83\xE3\x83\x88\xE3\x82\xAD\xE3\x83\xA3\xE3\x83\xA9"},  // ネットキャラ
    {"44", "dat", "44", "\xE3\x81\x8A\xE3\x82\x82\xE3\x81\xA1\xE3\x82\x83"},  // おもちゃ
    {"v", "dat", "v", "\xE6\xA8\xA1\xE5\x9E\x8B"},  // 模型
    {"x", "dat", "x", "3DCG"},  // 3DCG
    {"39", "may", "39", "\xE8\xBB\x8D\xE8\xA3\x8F"},  // 軍裏
    {"l", "dat", "l", "\xE5\xA3\x81\xE7\xB4\x99\xE4\xBA\x8C"},  // 壁紙二
    {"40", "may", "40", "\xE6\x9D\xB1\xE6\x96\xB9"},  // 東方
    {"9", "img", "9", "\xE9\x9B\x91\xE8\xAB\x87"},  // 雑談
    {"layout", "may", "layout", "\xE3\x83\xAC\xE3\x82\xA4\xE3\x82\xA2\xE3\x82\xA6\xE3\x83\x88"},  // レイアウト
    {"img", "img", "b", "\xE4\xBA\x8C\xE6\xAC\xA1\xE5\x85\x83\xE8\xA3\x8F(img)"},  // 二次元裏(img)
    {"dat", "dat", "b", "\xE4\xBA\x8C\xE6\xAC\xA1\xE5\x85\x83\xE8\xA3\x8F(dat)"},  // 二次元裏(dat)
}};

}  // namespace

std::span<const FutabaBoard> futaba_boards() { return table; }

const FutabaBoard* find_futaba_board(std::string_view id) {
  for (const auto& b : table) {
    if (b.id == id) return &b;
  }
  return nullptr;
}

}  // namespace dw::proxy

namespace dw::proxy::detail {

Translation futaba_boards_answer(const SiteContext&) {
  JsonWriter w(4096);
  w.begin_object();
  w.key("boards");
  w.begin_array();
  for (const auto& b : table) {
    w.begin_object();
    w.field("board", b.id);
    w.field("title", b.title);
    // 2chan marks no board work-safe.
    w.field("ws_board", 0);
    w.field("server", b.server);
    w.end_object();
  }
  w.end_array();
  w.end_object();
  return Translation{w.take(), std::nullopt};
}

}  // namespace dw::proxy::detail
