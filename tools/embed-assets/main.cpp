// dw_embed_assets <dist dir> <output .cpp>
// Reads every file of the page's build output and writes the embedded table.
// The output is only rewritten when its content changes.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

#include "compress.h"
#include "cpp_writer.h"
#include "page_files.h"
#include "perfect_hash.h"
#include "script_digest.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened counts as different, so a first run goes on to write it.
bool same_content(const fs::path& p, const std::string& text) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return old == text;
}

// Leaving equal content alone keeps the file's timestamp, so a build does not recompile it for
// nothing. New content goes to a temporary file beside the target and is then renamed over it, so
// a failed write leaves the old output in place.
void write_if_changed(const fs::path& out, const std::string& text) {
  if (same_content(out, text)) return;
  if (out.has_parent_path()) fs::create_directories(out.parent_path());
  fs::path tmp = out;
  tmp += ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the last buffered bytes, so the check below also sees errors from that
    // flush.
    f.close();
    if (!f) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: dw_embed_assets <dist dir> <output .cpp>\n");
    return 2;
  }
  try {
    std::vector<dw::embed::PageFile> files = dw::embed::read_page_files(argv[1]);
    dw::embed::compress_all(files);
    const std::vector<dw::embed::ScriptDigest> digests = dw::embed::script_digests(files);
    // The index stores positions in this list, so the keys must keep the order of `files`, which
    // must not be reordered before the table is written.
    std::vector<std::string> keys;
    for (const auto& f : files) keys.push_back(f.key);
    const dw::embed::IndexTables index = dw::embed::build_key_index(keys);
    // Every earlier step throws on failure, so the output is touched only once the whole table
    // exists.
    write_if_changed(argv[2], dw::embed::write_table_source(files, digests, index));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dw_embed_assets: %s\n", e.what());
    return 1;
  }
  return 0;
}
