// LynxChan: Endchan and Kohlchan. Its own shape: threadId/postId, ISO times,
// files[], `markdown` HTML with its own classes; Kohlchan wraps answers in
// {"status":"ok","data":...}.
#include <algorithm>
#include <cctype>

#include "proxy/engines/detail.h"
#include "proxy/engines/markup.h"

namespace dw::proxy::detail {

namespace {

// The answer's data: a wrapped answer's `data`, or the answer itself.
std::variant<JsonValue, Failure> unwrap(const SiteContext& site, const JsonValue& doc) {
  if (doc.is_object()) {
    const auto status = str(doc, "status");
    const JsonValue data = doc.find("data");
    // Both must be present for the answer to count as wrapped; a bare answer falls through and is
    // returned as it is.
    if (status && data) {
      if (*status == "ok") return data;
      // These statuses are reported as a challenge, apart from other bad statuses, which count as
      // an answer of the wrong shape.
      if (*status == "bypassable" || *status == "blocked" || *status == "hashBan") {
        return fail(FailureKind::challenge,
                    std::string(source_name(site.source)) + " answered with a browser check that Driftwell cannot pass.");
      }
      // The status is the site's own text, so no more than 40 bytes of it go into the message.
      return fail(FailureKind::shape, std::string(source_name(site.source)) + " answered with status \"" +
                                          std::string(status->substr(0, 40)) + "\".");
    }
  }
  return doc;
}

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast matters: `tolower` is undefined for a negative `char`, which bytes past ASCII can be.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string ext_of_name(std::string_view name) {
  const auto dot = name.rfind('.');
  // A name that merely begins with its last dot, such as ".jpg", has no extension here.
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string e = lower(name.substr(dot));
  return valid_ext(e) ? e : std::string{};
}

// Matches the whole type exactly, so one with parameters or in other case gives an empty string
// and the caller tries the next source.
std::string ext_of_mime(std::string_view mime) {
  static const std::pair<std::string_view, std::string_view> table[] = {
      {"image/jpeg", ".jpg"}, {"image/png", ".png"}, {"image/gif", ".gif"},  {"image/webp", ".webp"},
      {"video/webm", ".webm"}, {"video/mp4", ".mp4"}, {"video/quicktime", ".mov"}, {"application/pdf", ".pdf"},
      {"audio/mpeg", ".mp3"}, {"audio/ogg", ".ogg"}, {"image/avif", ".avif"}, {"image/bmp", ".bmp"}};
  for (const auto& [m, e] : table) {
    if (mime == m) return std::string(e);
  }
  return {};
}

// Nothing is put between the two, so `path` has to bring its own leading slash.
std::string absolute(const SiteContext& site, const std::string& path) { return site.origin + path; }

// One file in 4chan's per-file shape; false when the entry is unusable.
bool write_file(JsonWriter& w, const JsonValue& f, const SiteContext& site) {
  const auto path_text = str(f, "path");
  if (!path_text) return false;
  const auto path = site_path(*path_text);
  if (!path) return false;
  const auto original = str(f, "originalName");
  const auto mime = str(f, "mime");
  // The extension comes from the original name, then the MIME type, then the path. Every refusal
  // happens before the first field is written, so false leaves `w` untouched.
  std::string ext = original ? ext_of_name(*original) : std::string{};
  if (ext.empty() && mime) ext = ext_of_mime(*mime);
  if (ext.empty()) ext = ext_of_name(*path);
  if (ext.empty()) return false;
  w.field("tim", media_id(*path));
  w.field("ext", ext);
  if (original) {
    std::string_view name = *original;
    // The ending is cut only when it is the extension already written: "cat.JPG" with ".jpg"
    // becomes "cat", while "cat.xyz" typed as image/png keeps its full name.
    if (const auto dot = name.rfind('.'); dot != std::string_view::npos && dot > 0 && lower(name.substr(dot)) == ext) {
      name = name.substr(0, dot);
    }
    w.field("filename", name);
  }
  const auto width = count_field(f, "width"), height = count_field(f, "height");
  if (auto n = count_field(f, "size")) w.field("fsize", *n);
  if (width) w.field("w", *width);
  if (height) w.field("h", *height);
  if (width && height) {
    // No thumbnail size is given; LynxChan's thumbnails fit a 255 px box.
    std::int64_t tw, th;
    fit_thumbnail(*width, *height, 255, tw, th);
    if (tw > 0) {
      w.field("tn_w", tw);
      w.field("tn_h", th);
    }
  }
  std::optional<std::string> thumb;
  if (const auto t = str(f, "thumb")) thumb = site_path(*t);
  if (thumb && *thumb == "/spoiler.png") w.field("spoiler", 1);
  w.field("archive_file_url", absolute(site, *path));
  w.field("archive_thumb_url", absolute(site, thumb ? *thumb : *path));
  return true;
}

// The first usable file becomes fields of the post itself, and later ones go into `extra_files`.
// Unusable entries are passed over, so the post's main file need not be the first in the list.
void write_files(JsonWriter& w, const JsonValue& p, const SiteContext& site) {
  const auto files = array(p, "files");
  if (!files) return;
  bool first = true, opened = false;
  for (const auto& f : *files) {
    if (!f.is_object()) continue;
    if (first) {
      // Written apart from the post, so that an entry turned down leaves no trace in it.
      JsonWriter probe;
      probe.begin_object();
      if (!write_file(probe, f, site)) continue;
      first = false;
      std::string body = probe.take();  // "{...": splice the fields into the post
      if (body.size() > 1) w.raw(std::string_view(body).substr(1));
      continue;
    }
    JsonWriter one;
    one.begin_object();
    if (!write_file(one, f, site)) continue;
    one.end_object();
    // The array is opened at the second usable file, so a post with one file gets no empty list.
    if (!opened) {
      w.key("extra_files");
      w.begin_array();
      opened = true;
    }
    w.raw(one.take());
  }
  if (opened) w.end_array();
}

// Counts entries that are objects without testing their path or extension, so one that
// `write_file()` turns down still counts.
std::size_t file_count(const JsonValue& p) {
  const auto files = array(p, "files");
  if (!files) return 0;
  std::size_t n = 0;
  for (const JsonValue f : *files) n += f.is_object() ? 1 : 0;
  return n;
}

void write_comment(JsonWriter& w, const JsonValue& p, std::string_view board, std::uint64_t thread) {
  // The site's HTML is preferred because it carries the formatting; the plain message is used when
  // there is none. A post with neither gets no `com`.
  if (const auto md = str(p, "markdown")) {
    w.field("com", translate_comment(*md, MarkupContext{board, thread, true}));
  } else if (const auto msg = str(p, "message")) {
    w.field("com", plain_comment(*msg));
  }
}

// The fields every LynxChan post has, written after `no` and `resto`.
void write_common(JsonWriter& w, const JsonValue& p, const SiteContext& site, std::string_view board, std::uint64_t thread) {
  if (const auto c = str(p, "creation")) {
    if (auto t = iso_time(*c)) w.field("time", *t);
  }
  if (const auto name = str(p, "name")) w.field("name", *name);
  if (const auto sub = str(p, "subject")) w.field("sub", *sub);
  if (const auto id = str(p, "id")) w.field("id", *id);
  if (const auto role = str(p, "signedRole")) w.field("capcode", *role);
  if (const auto code = str(p, "flagCode")) {
    std::string_view c = *code;
    // "-de" becomes "DE". A code that is empty or longer than eight bytes after the dash is
    // dropped, and the flag's name with it.
    if (c.starts_with("-")) c.remove_prefix(1);
    if (!c.empty() && c.size() <= 8) {
      std::string upper(c);
      for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      w.field("country", upper);
      if (const auto fname = str(p, "flagName")) w.field("country_name", *fname);
    }
  }
  write_comment(w, p, board, thread);
  write_files(w, p, site);
}

// Shared by the catalog and the thread, so a thread's state appears under the same names in both.
void write_thread_flags(JsonWriter& w, const JsonValue& p) {
  w.flag_field("sticky", flag(p, "pinned"));
  w.flag_field("closed", flag(p, "locked"));
  w.flag_field("cyclical", flag(p, "cyclic"));
  w.flag_field("bumplocked", flag(p, "autoSage"));
  w.flag_field("archived", flag(p, "archived"));
}

}  // namespace

Translation lynxchan_boards(const SiteContext& site, const Answer& a) {
  // `unwrap` deals with the wrapper and its statuses before the callback runs. The callback
  // returns null on success, or a phrase saying what was wrong with the answer.
  return translate_json(site, a.body, 8192, unwrap, [](const JsonValue& doc, JsonWriter& w) -> const char* {
    const auto boards = array(doc, "boards");
    if (!boards) return "a board list without boards";
    w.begin_object();
    w.key("boards");
    w.begin_array();
    for (const auto& b : *boards) {
      const auto uri = str(b, "boardUri");
      if (!uri || !valid_board_id(*uri)) continue;
      bool sfw = false;
      if (const auto settings = array(b, "specialSettings")) {
        // Settings that are not strings are ignored, and one "sfw" anywhere in the list is enough.
        for (const JsonValue s : *settings) sfw = sfw || (s.is_string() && s.string() == "sfw");
      }
      w.begin_object();
      w.field("board", *uri);
      const auto name = str(b, "boardName");
      // A missing or empty name falls back to the board's id, so `title` is never left out.
      w.field("title", name && !name->empty() ? std::string_view(*name) : std::string_view(*uri));
      // No work-safe mark is no work-safe board.
      w.field("ws_board", sfw ? 1 : 0);
      if (const auto d = str(b, "boardDescription")) w.field("meta_description", *d);
      if (auto pph = count_field(b, "postsPerHour")) w.field("posts_per_hour", *pph);
      w.end_object();
    }
    w.end_array();
    w.end_object();
    return nullptr;
  });
}

Translation lynxchan_catalog(const SiteContext& site, const Request& req, const Answer& a) {
  return translate_json(site, a.body, a.body.size() + 1024, unwrap, [&](const JsonValue& doc, JsonWriter& w) -> const char* {
    if (!doc.is_array()) return "a catalog that is not a list of threads";
    // The output is a list of pages each holding threads, but the site sends one plain list, so
    // all of it goes into a single page numbered 1.
    w.begin_array();
    w.begin_object();
    w.field("page", 1);
    w.key("threads");
    w.begin_array();
    for (const auto& t : doc) {
      const auto no = post_number(t, "threadId");
      // A thread without a number cannot be addressed, so it is left out and the rest of the
      // catalog still goes through.
      if (!no) continue;
      w.begin_object();
      w.field("no", *no);
      w.field("resto", 0);
      if (const auto c = str(t, "creation")) {
        if (auto s = iso_time(*c)) w.field("time", *s);
      }
      if (const auto sub = str(t, "subject")) w.field("sub", *sub);
      write_comment(w, t, req.board, static_cast<std::uint64_t>(*no));
      // Missing counts become 0, so both fields are present for every thread.
      w.field("replies", count_field(t, "postCount").value_or(0));
      w.field("images", count_field(t, "fileCount").value_or(0));
      write_thread_flags(w, t);
      if (const auto bump = str(t, "lastBump")) {
        if (auto s = iso_time(*bump)) w.field("last_modified", *s);
      }
      // The catalog names the thumbnail; Kohlchan adds the files themselves.
      if (file_count(t) > 0) {
        write_files(w, t, site);
      } else if (const auto thumb = str(t, "thumb")) {
        // With just a thumbnail known, it stands for the file as well: both addresses point to it,
        // and ".jpg" is written whatever the path ends in.
        if (auto path = site_path(*thumb)) {
          w.field("tim", media_id(*path));
          w.field("ext", ".jpg");
          if (*path == "/spoiler.png") w.field("spoiler", 1);
          w.field("archive_thumb_url", absolute(site, *path));
          w.field("archive_file_url", absolute(site, *path));
        }
      }
      w.end_object();
    }
    w.end_array();
    w.end_object();
    w.end_array();
    return nullptr;
  });
}

Translation lynxchan_thread(const SiteContext& site, const Request& req, const Answer& a) {
  return translate_json(site, a.body, a.body.size() + 1024, unwrap, [&](const JsonValue& op, JsonWriter& w) -> const char* {
    // The answer is itself the opening post, with the replies in its `posts`; without a thread
    // number nothing can be written.
    const auto no = post_number(op, "threadId");
    if (!no) return "a thread without its opening post";
    const auto posts = array(op, "posts");
    const std::uint64_t thread = static_cast<std::uint64_t>(*no);
    w.begin_object();
    w.key("posts");
    w.begin_array();
    w.begin_object();
    w.field("no", *no);
    w.field("resto", 0);
    write_common(w, op, site, req.board, thread);
    write_thread_flags(w, op);
    // The totals belong to the opening post, which is written before the replies, so the list is
    // gone through twice. Both passes skip entries without a `postId`, which keeps `replies` equal
    // to the replies written. `images` leaves out the opening post's own files.
    std::int64_t replies = 0, images = 0;
    if (posts) {
      for (const auto& p : *posts) {
        if (!post_number(p, "postId")) continue;
        ++replies;
        images += static_cast<std::int64_t>(file_count(p));
      }
    }
    w.field("replies", replies);
    w.field("images", images);
    w.end_object();
    if (posts) {
      for (const auto& p : *posts) {
        const auto pno = post_number(p, "postId");
        if (!pno) continue;
        w.begin_object();
        w.field("no", *pno);
        // Replies point to the opening post's number, where the opening post itself has 0.
        w.field("resto", *no);
        write_common(w, p, site, req.board, thread);
        w.end_object();
      }
    }
    w.end_array();
    w.end_object();
    return nullptr;
  });
}

}  // namespace dw::proxy::detail
