// The generator run on a small page build made here: keys, stored streams,
// script digests, document entries and the key index of the source it writes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>

#include "asset_test_support.h"

namespace dw::assets {
namespace {

namespace fs = std::filesystem;

const fs::path kGenerator = fs::path(DW_BINARY_DIR) / "tools" / "embed-assets" / "dw_embed_assets";

// Both paths go through a shell inside single quotes, so neither may contain a single quote
// itself. The result is the exit code, or -1 when the process did not end by a normal exit.
int run_generator(const fs::path& dist, const fs::path& out) {
  const std::string cmd = "'" + kGenerator.string() + "' '" + dist.string() + "' '" + out.string() + "' 2>/dev/null";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads one C++ string literal starting at s[i] == '"'; advances i past it.
std::string read_literal(const std::string& s, std::size_t& i) {
  std::string out;
  for (++i; i < s.size() && s[i] != '"'; ++i) {
    if (s[i] != '\\') {
      out.push_back(s[i]);
      continue;
    }
    const char e = s[++i];
    if (e >= '0' && e <= '7') {
      // An octal escape takes at most three digits: \101 gives (1 * 8 + 0) * 8 + 1 = 65. The loop
      // leaves i one past the last digit, so the step back is needed before the outer loop
      // advances again.
      int v = 0, n = 0;
      while (n < 3 && s[i] >= '0' && s[i] <= '7') v = v * 8 + (s[i++] - '0'), ++n;
      --i;
      out.push_back(static_cast<char>(v));
    } else if (e == 'x') {
      // A hex escape has no digit limit in C++, so this reads until a non-digit follows. It peeks
      // at s[i + 1], which leaves i on the last digit and needs no step back.
      int v = 0;
      while (std::isxdigit(static_cast<unsigned char>(s[i + 1]))) v = v * 16 + std::stoi(std::string(1, s[++i]), nullptr, 16);
      out.push_back(static_cast<char>(v));
    } else {
      static const std::map<char, char> simple = {{'n', '\n'}, {'t', '\t'}, {'r', '\r'}, {'a', '\a'}, {'b', '\b'},
                                                  {'f', '\f'}, {'v', '\v'}, {'\\', '\\'}, {'"', '"'}, {'\'', '\''},
                                                  {'?', '?'}};
      out.push_back(simple.at(e));
    }
  }
  // Steps over the closing quote, so that a caller's next search for a quote finds the following
  // literal and not the end of this one.
  ++i;
  return out;
}

// What the generated source holds, read back from its text.
struct GeneratedTable {
  std::map<std::string, std::string> arrays;  // array name -> bytes (with the closing NUL)
  // The array name is the lookup key into arrays. The size leaves out the closing NUL, so it is
  // one less than the length of the bytes stored there.
  struct Entry {
    std::string key, array;
    std::size_t size;
  };
  std::vector<Entry> files;
  std::vector<std::string> digests;
  std::vector<std::string> documents;
  std::uint64_t seed = 0;
  std::vector<std::uint32_t> buckets, slots;
};

// Collects the decimal numbers between the next opening brace and the next "};", and leaves i at
// that end. Only digits are searched for, so commas, spaces and letter suffixes between numbers
// are passed over.
std::vector<std::uint32_t> read_numbers(const std::string& text, std::size_t& i) {
  std::vector<std::uint32_t> out;
  const std::size_t end = text.find("};", i);
  std::size_t p = text.find('{', i) + 1;
  while (p < end) {
    const std::size_t q = text.find_first_of("0123456789", p);
    if (q >= end) break;
    std::size_t used = 0;
    out.push_back(static_cast<std::uint32_t>(std::stoul(text.substr(q), &used)));
    p = q + used;
  }
  i = end;
  return out;
}

// Finds each part by searching for the exact text the generator writes, so a change in its layout,
// such as the line that closes an array, has to be followed here.
GeneratedTable parse_generated(const std::string& text) {
  GeneratedTable t;
  std::size_t i = 0;
  while ((i = text.find("const unsigned char kFile", i)) != std::string::npos) {
    const std::size_t name_start = i + std::string("const unsigned char ").size();
    const std::string name = text.substr(name_start, text.find('[', name_start) - name_start);
    // A raw newline cannot occur inside an ordinary string literal, so this end mark cannot be
    // mistaken for file content. The literals before it are joined into one byte string, as C++
    // joins adjacent literals.
    const std::size_t end = text.find("\n    ;", i);
    std::string bytes;
    for (std::size_t q = text.find('"', i); q < end; q = text.find('"', q)) bytes += read_literal(text, q);
    t.arrays[name] = bytes + '\0';
    i = end;
  }
  const std::size_t files_at = text.find("StoredFile kFiles[] = {");
  const std::size_t files_end = text.find("\n};", files_at);
  // Document entries open with the same text as file entries, so the search must stop at the end
  // of kFiles or documents would be counted as files. A failed search gives npos, which also ends
  // the loop.
  for (std::size_t q = files_at; (q = text.find("{std::string_view{\"", q)) < files_end;) {
    q = text.find('"', q);
    GeneratedTable::Entry e;
    e.key = read_literal(text, q);
    const std::size_t arr = text.find("kFile", q);
    const std::size_t comma = text.find(',', arr);
    e.array = text.substr(arr, comma - arr);
    e.size = std::stoul(text.substr(comma + 1));
    t.files.push_back(e);
    q = comma;
  }
  for (std::size_t q = 0; (q = text.find("{CspDigest::Kind::Script, \"", q)) != std::string::npos;) {
    q = text.find('"', q);
    t.digests.push_back(read_literal(text, q));
  }
  const std::size_t docs_at = text.find("DocumentDigests kDocuments[] = {");
  if (docs_at != std::string::npos) {
    const std::size_t docs_end = text.find("};", docs_at);
    for (std::size_t q = docs_at; (q = text.find("{std::string_view{\"", q)) < docs_end;) {
      q = text.find('"', q);
      t.documents.push_back(read_literal(text, q));
      EXPECT_EQ(text.substr(text.find('}', q), 6), "}, {}}") << "document digests not empty";
    }
  }
  std::size_t q = text.find("kBuckets[] =");
  t.buckets = read_numbers(text, q);
  q = text.find("kSlots[] =");
  t.slots = read_numbers(text, q);
  t.seed = std::stoull(text.substr(text.find("KeyIndex kIndex{") + std::string("KeyIndex kIndex{").size()));
  return t;
}

class EmbedGenerator : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here prevents the test body from running but TearDown still runs, with root_ empty;
    // that is why TearDown checks it before removing anything.
    if (!fs::exists(kGenerator)) GTEST_SKIP() << "generator not built: " << kGenerator;
    root_ = fs::temp_directory_path() /
            ("dw-embed-test-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "dist");
  }
  void TearDown() override {
    if (!root_.empty()) fs::remove_all(root_);
  }
  // Keeps a copy of the content under the same relative path, which is what the tests later
  // compare the decoded streams and digests with.
  void write(const std::string& rel, const std::string& content) {
    const fs::path p = root_ / "dist" / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    files_[rel] = content;
  }
  fs::path dist() const { return root_ / "dist"; }
  // SetUp creates only the dist directory, so a successful run also shows that the generator makes
  // the missing parent directory of its output.
  fs::path out() const { return root_ / "out" / "table.gen.cpp"; }

  fs::path root_;
  std::map<std::string, std::string> files_;  // relative path -> content
};

std::string all_bytes() {
  std::string s;
  for (int r = 0; r < 4; ++r)
    for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
  return s + "\"\\?\?=?\?/0\x01" "7";
}

// The fixed seed gives the same bytes on each run. Such random bytes do not compress, which the
// size check on noise.bin relies on.
std::string noise(std::size_t n) {
  std::mt19937 rng(42);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

TEST_F(EmbedGenerator, WritesEveryFileScriptDigestAndDocument) {
  write("index.html", "<!doctype html><html><body><div id=\"root\"></div></body></html>");
  write("about/index.html", "<p>about</p>");
  write("assets/a.js", "abc");
  write("assets/B.js", "export const b = 1;\n");
  write("assets/c.js", std::string(5000, 'c'));
  write("assets/deep/Z.js", "console.log('z')");
  write("assets/style.css", "body { color: red }");
  write("empty.js", "");
  write("bin.dat", all_bytes());
  write("noise.bin", noise(64 * 1024));
  write("odd \"q?\\name.js", "odd");
  for (int i = 0; i < 150; ++i) write("many/f" + std::to_string(i) + ".txt", "file " + std::to_string(i));

  ASSERT_EQ(run_generator(dist(), out()), 0);
  const auto text = testing::read_file(out());
  ASSERT_TRUE(text);
  const GeneratedTable t = parse_generated(*text);

  // Keys: every file, "/" + its path, each once.
  std::vector<std::string> keys, expected_keys;
  for (const auto& e : t.files) keys.push_back(e.key);
  for (const auto& [rel, content] : files_) expected_keys.push_back("/" + rel);
  // The expected keys come from a std::map and are already in order; a common leading slash does
  // not change that, so only the parsed keys need sorting.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, expected_keys);

  // Stored bytes: one Brotli stream with a 22-bit window per file (kept even
  // where larger), decoding to the file.
  std::vector<StoredFile> stored;
  for (const auto& e : t.files) {
    SCOPED_TRACE(e.key);
    const std::string& bytes = t.arrays.at(e.array);
    ASSERT_EQ(bytes.size(), e.size + 1);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    ASSERT_GT(e.size, 0u);
    // In a Brotli stream header, 0x0B is binary 1011: the lowest bit is set and the three above it
    // hold 5, which means a window of 17 + 5 = 22 bits.
    EXPECT_EQ(data[0] & 0x0F, 0x0B) << "window is not 22 bits";
    const auto decoded = decompress_stream(data, e.size);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(testing::text_of(*decoded) == files_.at(e.key.substr(1)));
    // The entry points into t.arrays, so t has to outlive the table built from these entries
    // below.
    stored.push_back({e.key, data, e.size});
  }
  const auto noise_entry = std::find_if(t.files.begin(), t.files.end(), [](auto& e) { return e.key == "/noise.bin"; });
  EXPECT_GT(noise_entry->size, 64u * 1024);

  // Script digests: every ".js" key, by name without regard to case.
  std::vector<std::string> expected_digests;
  // The order matters: a plain byte comparison would put B.js before a.js, since 'B' is 66 and 'a'
  // is 97. The known answers below also depend on it, with "abc" at position 0 and empty.js at 4.
  for (const char* rel : {"assets/a.js", "assets/B.js", "assets/c.js", "assets/deep/Z.js", "empty.js", "odd \"q?\\name.js"})
    expected_digests.push_back(testing::sha256_source(files_.at(rel)));
  EXPECT_EQ(t.digests, expected_digests);
  // Known answers for "abc" and for no bytes at all.
  EXPECT_EQ(t.digests[0], "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  EXPECT_EQ(t.digests[4], "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");

  // One empty document entry per ".html" file.
  std::vector<std::string> docs = t.documents;
  std::sort(docs.begin(), docs.end());
  EXPECT_EQ(docs, (std::vector<std::string>{"/about/index.html", "/index.html"}));

  // The written index finds every key and nothing else.
  const KeyIndex index{t.seed, t.buckets, t.slots};
  const EmbeddedAssetTable table(stored, {}, {}, index);
  for (const auto& e : t.files) {
    ASSERT_NE(table.find(e.key), nullptr) << e.key;
    EXPECT_EQ(table.find(e.key)->key, e.key);
  }
  // These are near misses: changed case, a missing extension, and f150 just past the last written
  // file, f149. A hash index can send an unknown key to an occupied slot, so the key itself must
  // still be compared.
  for (const char* miss : {"/", "/index", "/INDEX.HTML", "/assets/a.JS", "/many/f150.txt", ""})
    EXPECT_EQ(table.find(miss), nullptr) << miss;
  EXPECT_EQ(testing::text_of(*table.get("/many/f77.txt")), "file 77");
}

TEST_F(EmbedGenerator, SameInputLeavesTheOutputUntouched) {
  write("index.html", "<!doctype html>");
  write("assets/x.js", "x");
  ASSERT_EQ(run_generator(dist(), out()), 0);
  const auto first = testing::read_file(out());
  // Setting the time an hour back makes a rewrite visible even on a file system with coarse
  // timestamps; two quick runs could otherwise show the same time.
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(out(), old_time);

  ASSERT_EQ(run_generator(dist(), out()), 0);
  EXPECT_EQ(fs::last_write_time(out()), old_time);
  EXPECT_EQ(testing::read_file(out()), first);

  write("assets/x.js", "y");
  ASSERT_EQ(run_generator(dist(), out()), 0);
  EXPECT_NE(fs::last_write_time(out()), old_time);
  EXPECT_NE(testing::read_file(out()), first);
}

TEST_F(EmbedGenerator, MissingPageBuildFailsWithoutOutput) {
  // The exit code alone is not enough: a file left behind by a failed run could be taken for a
  // valid table by a later build step.
  EXPECT_NE(run_generator(root_ / "no-such-dist", out()), 0);
  EXPECT_FALSE(fs::exists(out()));
}

}  // namespace
}  // namespace dw::assets
