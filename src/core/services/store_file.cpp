/*
 * Keeps a store as a JSON object in one file, written so that a crash leaves either the old text
 * or the new one. store_file_text lays the entries out, and write_store_file_atomically fills a
 * temporary beside the target and renames it into place. read_store_file clears away temporaries
 * of broken-off saves, then parses; text it cannot accept is renamed aside and reported through
 * moved_to and reason, while entries keeps its default.
 */
#include "core/services/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "core/ipc/json_limits.h"

namespace dw::services {

namespace {

std::string sys_error(const std::string& what, const std::string& path, int err) {
  return what + " " + path + ": " + std::strerror(err);
}

std::string utc_stamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void make_dirs(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw std::runtime_error("cannot create the folder " + dir + ": " + ec.message());
}

constexpr std::string_view kTempInfix = ".tmp-";
constexpr std::size_t kTempSuffixLength = 6;  // mkostemp's XXXXXX

// "<store>.tmp-XXXXXX" files of saves that never reached their rename.
void remove_stale_temporaries(const std::string& path) {
  std::filesystem::path p(path);
  const std::string dir = p.parent_path().empty() ? "." : p.parent_path().string();
  const std::string prefix = p.filename().string() + std::string(kTempInfix);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    std::string_view name(e->d_name);
    // The full length is compared too, so for a store named a.json the file a.json.tmp-x1Y2z3 goes
    // and a.json.tmp-backup2 stays.
    if (name.size() != prefix.size() + kTempSuffixLength || !name.starts_with(prefix)) continue;
    ::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}

// Nesting up to this depth is indented; below it, compact.
constexpr std::size_t kIndentedLevels = 16;

// Recurses once per level, two spaces each: {"a":[1]} comes out as five lines, with the 1 indented
// by four. Empty containers, plain values and anything from level 16 down go through dump on one
// line. Invalid UTF-8 is replaced, where dump would otherwise throw.
void append_value(std::string& out, const nlohmann::ordered_json& v, std::size_t level) {
  using nlohmann::ordered_json;
  const bool nested = v.is_object() || v.is_array();
  if (!nested || v.empty() || level >= kIndentedLevels) {
    out += v.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    return;
  }
  const std::string inner(2 * (level + 1), ' ');
  out += v.is_object() ? '{' : '[';
  bool first = true;
  for (auto it = v.begin(); it != v.end(); ++it) {
    out += first ? "\n" : ",\n";
    first = false;
    out += inner;
    if (v.is_object()) {
      out += ordered_json(it.key()).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
      out += ": ";
    }
    append_value(out, *it, level + 1);
  }
  out += '\n';
  out.append(2 * level, ' ');
  out += v.is_object() ? '}' : ']';
}

}  // namespace

std::string store_file_text(const nlohmann::ordered_json& entries) {
  std::string out;
  append_value(out, entries, 0);
  return out;
}

StoreFileRead read_store_file(const std::string& path) {
  StoreFileRead out;
  // Removes whatever temporary matches, so a read must not overlap a save of the same path, whose
  // file would vanish before its rename.
  remove_stale_temporaries(path);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return out;
    throw std::runtime_error(sys_error("cannot read the store", path, errno));
  }
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      throw std::runtime_error(sys_error("cannot read the store", path, err));
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);

  std::string reason;
  if (auto too_deep = ipc::json_depth_refusal(text)) {
    reason = *too_deep;
  } else {
    try {
      auto parsed = nlohmann::ordered_json::parse(text);
      // Valid JSON of another kind, such as [] or 3, is treated like text that does not parse.
      if (parsed.is_object()) {
        out.entries = std::move(parsed);
        return out;
      }
      reason = "the file holds no JSON object";
    } catch (const nlohmann::json::exception& e) {
      reason = e.what();
    }
  }

  // Keep the damaged file for the user: move it aside, never over anything.
  std::string base = path + ".corrupt-" + utc_stamp();
  std::string target = base;
  // When the name is taken, -2, -3 and so on are tried; otherwise rename would replace a damaged
  // file set aside in the same second.
  for (int n = 2; ::access(target.c_str(), F_OK) == 0; ++n) target = base + "-" + std::to_string(n);
  if (::rename(path.c_str(), target.c_str()) != 0)
    throw std::runtime_error("the store " + path + " does not parse (" + reason +
                             ") and cannot be moved aside: " + std::strerror(errno));
  out.moved_to = target;
  out.reason = reason;
  return out;
}

void write_store_file_atomically(const std::string& path, const std::string& text) {
  std::filesystem::path target(path);
  std::string dir = target.parent_path().string();
  make_dirs(dir);
  // Beside the target because rename works only within one file system. The suffix has to match
  // kTempInfix and kTempSuffixLength, or leftovers are not recognised.
  std::string tmpl = path + ".tmp-XXXXXX";
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) throw std::runtime_error(sys_error("cannot save the store", path, errno));
  auto abandon = [&](int err) {
    ::close(fd);
    ::unlink(tmpl.c_str());
    throw std::runtime_error(sys_error("cannot save the store", path, err));
  };
  if (!write_all(fd, text.data(), text.size())) abandon(errno);
  // The contents must reach the disk before the name does; otherwise a crash could leave the
  // store's name on an empty file.
  if (::fsync(fd) != 0) abandon(errno);
  // abandon is not used here, as it would close the descriptor a second time.
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmpl.c_str());
    throw std::runtime_error(sys_error("cannot save the store", path, err));
  }
  if (::rename(tmpl.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmpl.c_str());
    throw std::runtime_error(sys_error("cannot save the store", path, err));
  }
  // The rename itself must reach the disk too.
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Best effort: the new file is already in place, so failing to open or sync the folder is not
  // reported.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace dw::services
