// vichan and its fork OpenIB: Lainchan and 8kun. Close to 4chan's shape; the
// differences are text numbers and flags, `locked`, file names that are no
// number, `extra_files`, deleted files and the comment markup.
#include <algorithm>
#include <array>

#include "proxy/engines/detail.h"
#include "proxy/engines/markup.h"

namespace dw::proxy::detail {

namespace {

// The name becomes part of a path, so only letters, digits, '-' and '_' are let in: no dot, slash
// or percent sign. The cast matters, as std::isalnum is undefined for negative values.
bool valid_tim_text(std::string_view t) {
  if (t.empty() || t.size() > 128) return false;
  return std::all_of(t.begin(), t.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
  });
}

// Some entries hold the name as text, others as a number; 1234 becomes "1234". Zero, a negative
// number or a missing field gives an empty string, which write_file takes for a file that is gone
// if an extension is present.
std::string tim_text(const JsonValue& f) {
  if (const auto s = str(f, "tim")) return std::string(*s);
  if (auto n = int_field(f, "tim"); n && *n > 0) return std::to_string(*n);
  return {};
}

bool image_ext(std::string_view e) {
  return e == ".jpg" || e == ".jpeg" || e == ".png" || e == ".gif" || e == ".webp";
}

// Copies a text field under a possibly different name; an absent one is left out rather than
// written empty.
void copy_str(JsonWriter& w, const JsonValue& o, const char* from, const char* to) {
  if (const auto s = str(o, from)) w.field(to, *s);
}

void copy_count(JsonWriter& w, const JsonValue& o, const char* from, const char* to) {
  if (auto n = count_field(o, from)) w.field(to, *n);
}

// One file's fields in 4chan's per-file shape. False when the entry holds no file.
bool write_file(JsonWriter& w, const JsonValue& f, const SiteContext& site, std::string_view board) {
  if (!f.is_object()) return false;
  const std::string tim = tim_text(f);
  const auto ext = str(f, "ext");
  // Tested before the checks below, which would refuse an empty name and so lose the mark that a
  // file was once there.
  if ((ext && *ext == "deleted") || (ext && tim.empty())) {
    w.field("filedeleted", 1);
    return true;
  }
  // Every return of false comes before the first write, so the caller's object is left as it was.
  if (!ext || !valid_tim_text(tim) || !valid_ext(*ext)) return false;
  const std::string ext_text(*ext);
  const std::string b = encode_segment(board);
  std::string file_path, thumb_path;
  std::string_view host = site.origin;
  // Lainchan's thumbnails are always .png: board sec, name 123 and .jpg give /sec/src/123.jpg and
  // /sec/thumb/123.png. In the other branch a thumbnail keeps an image's extension and takes .jpg
  // for other types, such as .webm.
  if (site.source == Source::lainchan) {
    file_path = "/" + b + "/src/" + tim + ext_text;
    thumb_path = "/" + b + "/thumb/" + tim + ".png";
  } else {
    const std::string thumb_ext = image_ext(ext_text) ? ext_text : std::string(".jpg");
    // Files with fpath 1 lie in a store shared by all boards, so their path names no board and
    // they may come from a host of their own.
    if (int_field(f, "fpath").value_or(0) == 1) {
      if (!site.media_origin.empty()) host = site.media_origin;
      file_path = "/file_store/" + tim + ext_text;
      thumb_path = "/file_store/thumb/" + tim + thumb_ext;
    } else {
      file_path = "/" + b + "/src/" + tim + ext_text;
      thumb_path = "/" + b + "/thumb/" + tim + thumb_ext;
    }
  }
  // The id is made from the whole path, not from the bare name, which says neither the board nor
  // the store.
  w.field("tim", media_id(file_path));
  w.field("ext", *ext);
  copy_str(w, f, "filename", "filename");
  copy_count(w, f, "fsize", "fsize");
  copy_count(w, f, "w", "w");
  copy_count(w, f, "h", "h");
  copy_count(w, f, "tn_w", "tn_w");
  copy_count(w, f, "tn_h", "tn_h");
  copy_str(w, f, "md5", "md5");
  w.flag_field("spoiler", flag(f, "spoiler"));
  w.field("archive_file_url", std::string(host) + file_path);
  w.field("archive_thumb_url", std::string(host) + thumb_path);
  return true;
}

// One post; false (nothing written) when it has no usable number.
struct Counts {
  // Totals for a thread without its opening post, gathered by vichan_thread before anything is
  // written.
  std::int64_t replies, images;
};

bool write_post(JsonWriter& w, const JsonValue& p, const SiteContext& site, std::string_view board, std::uint64_t thread,
                bool catalog, const Counts* counts = nullptr) {
  const auto no = post_number(p, "no");
  // Checked before the object is begun, so a refused post leaves no trace in the output.
  if (!no) return false;
  w.begin_object();
  w.field("no", *no);
  w.field("resto", catalog ? std::int64_t{0} : count_field(p, "resto").value_or(0));
  if (auto t = count_field(p, "time")) w.field("time", *t);
  for (const char* k : {"now", "name", "trip", "id", "capcode", "country", "country_name", "board_flag", "flag_name", "sub"}) {
    copy_str(w, p, k, k);
  }
  if (const auto com = str(p, "com")) {
    // A catalog entry is an opening post, so its own number is the thread's. In entry 50 a quote
    // of /b/res/50.html#50 thus becomes a link within the thread.
    const std::uint64_t in_thread = catalog ? static_cast<std::uint64_t>(*no) : thread;
    w.field("com", translate_comment(*com, MarkupContext{board, in_thread, false}));
  }
  w.flag_field("sticky", flag(p, "sticky"));
  // The source's `locked` and `closed` both end up as closed.
  w.flag_field("closed", flag(p, "locked") || flag(p, "closed"));
  w.flag_field("cyclical", flag(p, "cyclical"));
  w.flag_field("bumplocked", flag(p, "bumplocked"));
  w.flag_field("archived", flag(p, "archived"));
  for (const char* k : {"replies", "images", "omitted_posts", "omitted_images", "last_modified", "unique_ips"}) {
    copy_count(w, p, k, k);
  }
  // A thread's opening post counts its replies and images, as 4chan's does.
  if (counts && !count_field(p, "replies")) w.field("replies", counts->replies);
  // The source's own number wins; the counted one only fills a gap.
  if (counts && !count_field(p, "images")) w.field("images", counts->images);
  // The result is ignored because a post without a file is normal and simply gets no file fields.
  write_file(w, p, site, board);
  if (const auto extra = array(p, "extra_files")) {
    // Further files stay in extra_files, each in 4chan's per-file shape; the
    // empty entries 8kun writes ([[]]) and entries with no file are left out.
    bool opened = false;
    for (const auto& f : *extra) {
      if (!f.is_object()) continue;
      // Each file is built in a writer of its own, since its object is begun before write_file
      // tells whether there is anything to put in it. An entry without a file can then be thrown
      // away whole.
      JsonWriter one;
      one.begin_object();
      const bool any = write_file(one, f, site, board);
      one.end_object();
      if (!any) continue;
      // The array is begun at the first usable file, so a post with none has no extra_files key at
      // all.
      if (!opened) {
        w.key("extra_files");
        w.begin_array();
        opened = true;
      }
      w.raw(one.take());
    }
    if (opened) w.end_array();
  }
  w.end_object();
  return true;
}

// One entry of the fixed board list; worksafe is written as ws_board, 1 or 0.
struct FixedBoard {
  std::string_view board, title;
  bool worksafe;
};

// Lainchan has no board-list endpoint: its boards as the site lists them.
constexpr std::array<FixedBoard, 18> lainchan_list = {{
    {"\xCE\xBB", "Programming", true},            // λ
    {"\xCE\x94", "Do It Yourself", false},        // Δ
    {"sec", "Security", true},
    {"\xCE\xA9", "Technology", true},             // Ω
    {"inter", "Games and Interactive Media", true},
    {"lit", "Literature", true},
    {"music", "Audiovisual Media", true},
    {"vis", "Visual Media", true},
    {"hum", "Humanity", true},
    {"drug", "Drugs 3.0", false},
    {"zzz", "Consciousness and Dreams", false},
    {"layer", "Layer", false},
    {"q", "Questions and Complaints", false},
    {"r", "Random", false},
    {"lain", "Lain", false},
    {"culture", "Culture", false},
    {"psy", "Psychology", false},
    {"mega", "Mega", false},
}};

}  // namespace

Translation vichan_boards(const SiteContext& site, const Answer* a) {
  // A null answer takes this path too, so the code below can read a->body.
  if (site.source == Source::lainchan || a == nullptr) {
    JsonWriter w(8192);
    w.begin_object();
    w.key("boards");
    w.begin_array();
    for (const auto& b : lainchan_list) {
      w.begin_object();
      w.field("board", b.board);
      w.field("title", b.title);
      w.field("ws_board", b.worksafe ? 1 : 0);
      w.end_object();
    }
    w.end_array();
    w.end_object();
    return Translation{w.take(), std::nullopt};
  }
  // The callback returns null on success or a short text that says what was wrong with the
  // document.
  return translate_json(site, a->body, 8192, nullptr, [](const JsonValue& doc, JsonWriter& w) -> const char* {
    if (!doc.is_array()) return "a board list that is not a list";
    // What the ordering needs from a board, read once so that the comparisons do not look up JSON
    // fields again. index is the place in the source's list and settles ties, which gives the same
    // order each time although std::sort is not stable.
    struct Ranked {
      JsonValue entry;
      bool has_pph;
      std::int64_t pph, total;
      std::size_t index;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(doc.size());
    std::size_t i = 0;
    for (const JsonValue e : doc) {
      const std::size_t index = i++;
      const auto uri = str(e, "uri");
      // Entries without a usable id are left out here, so the writing loop can count on uri.
      if (!uri || !valid_board_id(*uri)) continue;
      const auto pph = count_field(e, "pph");
      ranked.push_back(Ranked{e, pph.has_value(), pph.value_or(0), count_field(e, "posts_total").value_or(0), index});
    }
    // The busiest boards first: posts per hour, or all posts where a board has no hourly count.
    const auto busier = [](const Ranked& x, const Ranked& y) {
      // A board with an hourly count comes before any without one, even if that count is 0. Among
      // the former, 5 an hour with 10 posts in all goes ahead of 3 an hour with 900.
      if (x.has_pph != y.has_pph) return x.has_pph;
      if (x.has_pph && x.pph != y.pph) return x.pph > y.pph;
      if (x.total != y.total) return x.total > y.total;
      return x.index < y.index;
    };
    constexpr std::size_t keep = 300;
    if (ranked.size() > keep) {
      // Only the 300 that are kept get sorted; the rest stay in no particular order and are cut
      // off.
      std::partial_sort(ranked.begin(), ranked.begin() + keep, ranked.end(), busier);
      ranked.resize(keep);
    } else {
      std::sort(ranked.begin(), ranked.end(), busier);
    }
    w.begin_object();
    w.key("boards");
    w.begin_array();
    for (const auto& r : ranked) {
      const JsonValue& e = r.entry;
      // Always has a value here, because the ranking loop kept only entries with a uri.
      const std::string_view uri = *str(e, "uri");
      w.begin_object();
      w.field("board", uri);
      const auto title = str(e, "title");
      std::string_view t = title ? std::string_view(*title) : std::string_view(uri);
      while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
      while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
      // A title that is missing, empty or made of spaces alone is replaced by the board's id.
      w.field("title", t.empty() ? std::string_view(uri) : t);
      w.field("ws_board", flag(e, "sfw") ? 1 : 0);
      copy_str(w, e, "subtitle", "meta_description");
      w.end_object();
    }
    w.end_array();
    w.end_object();
    return nullptr;
  });
}

Translation vichan_catalog(const SiteContext& site, const Request& req, const Answer& a) {
  return translate_json(site, a.body, a.body.size() + 1024, nullptr, [&](const JsonValue& doc, JsonWriter& w) -> const char* {
    if (!doc.is_array()) return "a catalog that is not a list of pages";
    w.begin_array();
    std::int64_t index = 0;
    for (const auto& page : doc) {
      if (!page.is_object()) continue;
      w.begin_object();
      // The running index stands in for a missing page number. It counts the pages written, so
      // skipped entries leave no gap.
      w.field("page", int_field(page, "page").value_or(index));
      ++index;
      w.key("threads");
      w.begin_array();
      // A page without threads (8kun writes some) stays an empty page.
      if (const auto threads = array(page, "threads")) {
        // The thread is passed as 0 because write_post uses each entry's own number in a catalog.
        for (const auto& t : *threads) write_post(w, t, site, req.board, 0, true);
      }
      w.end_array();
      w.end_object();
    }
    w.end_array();
    return nullptr;
  });
}

// Goes over the posts twice: the opening post is written first but carries the totals of all the
// others, so these must be known beforehand.
Translation vichan_thread(const SiteContext& site, const Request& req, const Answer& a) {
  return translate_json(site, a.body, a.body.size() + 1024, nullptr, [&](const JsonValue& doc, JsonWriter& w) -> const char* {
    const auto posts = array(doc, "posts");
    if (!posts) return "a thread without posts";
    w.begin_object();
    w.key("posts");
    w.begin_array();
    Counts counts{0, 0};
    bool first = true;
    for (const auto& p : *posts) {
      // The same test as in write_post, so that both passes agree on which post is the first.
      if (!post_number(p, "no")) continue;
      if (first) {
        first = false;
        continue;
      }
      ++counts.replies;
      const auto ext = str(p, "ext");
      // Counts one image at most per reply, for its main file; deleted files and extra_files add
      // nothing.
      if (ext && *ext != "deleted" && !tim_text(p).empty()) ++counts.images;
    }
    std::size_t written = 0;
    for (const auto& p : *posts) {
      // The totals are offered until one post has been written, so a skipped entry at the start
      // does not use them up.
      written += write_post(w, p, site, req.board, req.thread, false, written == 0 ? &counts : nullptr) ? 1 : 0;
    }
    w.end_array();
    w.end_object();
    // Also catches a list in which no post has a usable number.
    if (written == 0) return "a thread without posts";
    return nullptr;
  });
}

}  // namespace dw::proxy::detail
