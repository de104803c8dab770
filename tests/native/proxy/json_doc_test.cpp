// The adapters' JSON reader reads what nlohmann's parser reads, with the same
// values, and refuses the same texts; and 4chan's answers, which go through
// as their bytes, are refused for everything the reader refuses.
#include <random>

#include "proxy/engines/json_doc.h"
#include "proxy/engines/text_encoding.h"
#include "support.h"

namespace dw::proxy::testing {
namespace {

using detail::JsonDoc;
using detail::JsonValue;
using nlohmann::json;

// The reader's value as nlohmann would hold it.
json as_json(const JsonValue& v) {
  switch (v.kind()) {
    case JsonValue::Kind::none: return json::value_t::discarded;
    case JsonValue::Kind::null: return nullptr;
    case JsonValue::Kind::boolean: return v.boolean();
    case JsonValue::Kind::string: return std::string(v.string());
    case JsonValue::Kind::number: {
      const auto n = v.number();
      if (n.type == JsonValue::Number::Type::signed_integer) return n.i;
      if (n.type == JsonValue::Number::Type::unsigned_integer) return n.u;
      return n.d;
    }
    case JsonValue::Kind::array: {
      json a = json::array();
      for (const JsonValue e : v) a.push_back(as_json(e));
      return a;
    }
    case JsonValue::Kind::object: {
      json o = json::object();
      for (auto it = v.begin(); it != v.end(); ++it) o[std::string(it.key())] = as_json(*it);
      return o;
    }
  }
  return nullptr;
}

// nlohmann's reading of a text, with broken UTF-8 repaired first as the
// adapters always did.
json reference(std::string_view text) {
  const std::string repaired = repair_utf8(text);
  return json::parse(repaired, nullptr, /*allow_exceptions=*/false);
}

void expect_same(std::string_view text) {
  const JsonDoc doc = JsonDoc::read(text, max_json_depth);
  const json ref = reference(text);
  const std::string shown(text.substr(0, 80));
  if (ref.is_discarded()) {
    EXPECT_NE(doc.error(), JsonDoc::Error::none) << shown;
    return;
  }
  ASSERT_EQ(doc.error(), JsonDoc::Error::none) << shown;
  const json mine = as_json(doc.root());
  EXPECT_EQ(mine, ref) << shown;
  // Only a text with bytes that are not UTF-8 is said to need repair.
  EXPECT_EQ(doc.repaired_text(), !valid_utf8(text)) << shown;
  // Same types too (1 and 1.0 compare equal).
  EXPECT_EQ(mine.dump(-1, ' ', false, json::error_handler_t::replace), ref.dump(-1, ' ', false, json::error_handler_t::replace))
      << shown;
}

TEST(JsonReader, ReadsWhatNlohmannReads) {
  const char* texts[] = {
      // values and white space
      "0", "-0", "1", "-1", "  true ", "false", "null", "\"\"", "[]", "{}", " [ ] ", "\t{\r\n}\n",
      "[1,2,3]", "{\"a\":1,\"b\":[true,false,null],\"c\":{\"d\":\"e\"}}", "[[[[]]]]",
      // numbers at and past every edge
      "9007199254740993", "18446744073709551615", "18446744073709551616", "-9223372036854775808",
      "-9223372036854775809", "99999999999999999999999999", "1.5", "-0.0", "1e2", "1E+2", "1e-2", "1.0e308",
      "1e308", "1.8e308", "1e400", "-1e400", "1e-400", "123e-500", "4e-320",
      "[1e999999999999999999999]", "0.00000000000000000000000000000000000000001",
      std::string(400, '9').c_str(),
      // numbers that are not
      "01", "-", "+1", ".5", "1.", "1.e5", "1e", "1e+", "0x10", "NaN", "Infinity", "-Infinity", "--1", "1 2",
      // strings and escapes
      "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\u0000\"", "\"\\u00e9\\u20AC\"", "\"\\ud83d\\ude00\"", "\"\\uD83D\\uDE00\"",
      "\"\\ud83d\"", "\"\\ud83dx\"", "\"\\ud83d\\u0041\"", "\"\\ude00\"", "\"\\u12\"", "\"\\u12g4\"", "\"\\x41\"",
      "\"\\'\"", "\"a\tb\"", "\"a\nb\"", "\"\x01\"", "\"\x7f\"", "\"abc", "\"abc\\", "\"abc\\\"",
      // UTF-8, broken and whole
      "\"\xC3\xA9\"", "\"\xE2\x82\xAC\"", "\"\xF0\x9F\x98\x80\"", "\"\xFF\"", "\"a\xC3\"", "\"\xC3\\n\"",
      "\"\xED\xA0\x80\"", "\"\xC0\xAF\"", "\"\xF4\x90\x80\x80\"", "\"\xE2\x82\"", "[\"\xFF\",\"\\u00ff\"]",
      "{\"\xFF\":1}", "\xC3\xA9", "[1]\xFF",
      // objects: repeated keys keep the last value; keys with escapes
      "{\"a\":1,\"a\":2}", "{\"a\":[1],\"b\":2,\"a\":{\"c\":3}}", "{\"\\u0061\":1,\"a\":2}", "{\"a\\\"b\":1}",
      "{\"\":0}",
      // broken structure
      "", " ", "[", "]", "{", "}", "[1,]", "[,1]", "[1 2]", "{\"a\"}", "{\"a\":}", "{\"a\":1,}", "{a:1}",
      "{\"a\" 1}", "{1:2}", "[}", "{]", "[1]]", "{} {}", "[1] x", "tru", "truex", "nul", "[true false]",
      "[\"a\" \"b\"]", "\"a\" \"b\"",
  };
  for (const char* t : texts) expect_same(t);
  expect_same(std::string(400, '9'));
  expect_same(std::string("\"a\0b\"", 5));
  expect_same(std::string("[1,\0]", 5));
  // Where nlohmann stops at a NUL byte after the value, the reader does not:
  // what follows would still reach the page.
  EXPECT_NE(JsonDoc::read(std::string("[1]\0", 4), max_json_depth).error(), JsonDoc::Error::none);
  EXPECT_NE(JsonDoc::read(std::string("[1]\0<b>", 7), max_json_depth).error(), JsonDoc::Error::none);
}

TEST(JsonReader, NestingIsBounded) {
  for (const int depth : {max_json_depth - 1, max_json_depth, max_json_depth + 1, 100000}) {
    for (const auto& [open, close] : {std::pair{"[", "]"}, std::pair{"{\"a\":", "}"}}) {
      std::string t;
      for (int i = 0; i < depth; ++i) t += open;
      t += "1";
      for (int i = 0; i < depth; ++i) t += close;
      const JsonDoc doc = JsonDoc::read(t, max_json_depth);
      if (depth <= max_json_depth) {
        EXPECT_EQ(doc.error(), JsonDoc::Error::none) << depth;
      } else {
        EXPECT_EQ(doc.error(), JsonDoc::Error::too_deep) << depth;
      }
    }
  }
}

// Texts changed at random, over the samples: every change read alike.
TEST(JsonReader, MutatedSamplesReadAlike) {
  const std::string names[] = {"4chan-thread-2.json", "8kun-thread-pnd-2942.json", "kohlchan-thread-a-1534.json",
                               "kohlchan-boards-wrapped.json"};
  const char* pieces[] = {"\"", "\\", "{", "}", "[", "]", ",", ":", "\\u", "\\ud800", "\xFF", "\xC3", "1e400", "-0",
                          "null", "99999999999999999999", "\x01", "\\u0000", " "};
  std::mt19937 rng(7);
  for (const auto& name : names) {
    const std::string source = sample(name);
    ASSERT_FALSE(source.empty()) << name;
    expect_same(source);
    for (int round = 0; round < 150; ++round) {
      std::string t = source;
      std::uniform_int_distribution<std::size_t> at(0, t.size() - 1);
      switch (round % 4) {
        case 0: t.resize(at(rng)); break;
        case 1: t[at(rng)] = static_cast<char>(rng()); break;
        case 2: t.insert(at(rng), pieces[rng() % std::size(pieces)]); break;
        default: t.erase(at(rng), rng() % 8); break;
      }
      expect_same(t);
    }
  }
}

// 4chan's answers go through as their bytes once read: whatever the reader
// refuses is refused, and what it reads comes back unchanged.
TEST(FourChanPassThrough, RefusesWhatIsNoThreadAndPassesTheRest) {
  struct Row {
    const char* name;
    std::string body;
    std::optional<FailureKind> kind;  // none: passes
  };
  std::string deep = "{\"posts\":[{\"no\":1,\"x\":";
  for (int i = 0; i < 300; ++i) deep += "[";
  const std::string good = R"({"posts":[{"no":1,"com":"a"},{"no":2,"resto":1}]})";
  const Row rows[] = {
      {"a thread", good, std::nullopt},
      {"truncated", good.substr(0, good.size() - 3), FailureKind::malformed},
      {"truncated in a string", good.substr(0, 25), FailureKind::malformed},
      {"trailing bytes", good + "x", FailureKind::malformed},
      {"two documents", good + good, FailureKind::malformed},
      {"bytes after a NUL", good + std::string("\0<script>", 9), FailureKind::malformed},
      {"a list at the top", "[" + good + "]", FailureKind::shape},
      {"a string at the top", "\"posts\"", FailureKind::shape},
      {"posts not a list", R"({"posts":{"no":1}})", FailureKind::shape},
      {"no posts", R"({"posts":[]})", FailureKind::shape},
      {"first post without a number", R"({"posts":[{"resto":0},{"no":2}]})", FailureKind::shape},
      {"first post a number", R"({"posts":[1]})", FailureKind::shape},
      {"post number out of range", R"({"posts":[{"no":9007199254740992}]})", FailureKind::shape},
      {"the last of repeated posts counts", R"({"posts":[{"no":1}],"posts":[]})", FailureKind::shape},
      {"deep nesting", deep + "1" + std::string(300, ']') + "}]}", FailureKind::malformed},
      {"deep and broken", deep, FailureKind::malformed},
      {"number past a double", R"({"posts":[{"no":1,"w":1e400}]})", FailureKind::malformed},
      {"huge integer", R"({"posts":[{"no":1,"w":123456789012345678901234567890}]})", std::nullopt},
      {"lone surrogate escape", R"({"posts":[{"no":1,"com":"\ud800"}]})", FailureKind::malformed},
      {"raw control character", "{\"posts\":[{\"no\":1,\"com\":\"a\x01\"}]}", FailureKind::malformed},
      {"NaN", R"({"posts":[{"no":NaN}]})", FailureKind::malformed},
      {"single quotes", R"({'posts':[{'no':1}]})", FailureKind::malformed},
      {"comment", "{\"posts\":[{\"no\":1}]}//", FailureKind::malformed},
      {"HTML", "<html><body>oops</body></html>", FailureKind::malformed},
  };
  for (const auto& r : rows) {
    const Translation t = run(Source::fourchan, thread("g", 1), r.body);
    if (!r.kind) {
      ASSERT_TRUE(t.ok()) << r.name << ": " << t.failure->message;
      EXPECT_EQ(t.json, r.body) << r.name;
    } else {
      ASSERT_FALSE(t.ok()) << r.name;
      EXPECT_EQ(t.failure->kind, *r.kind) << r.name << ": " << t.failure->message;
    }
  }
}

TEST(FourChanPassThrough, BrokenUtf8IsRepairedInTheBytesSent) {
  const std::string body = "{\"posts\":[{\"no\":1,\"name\":\"a\xFF\xC3\",\"com\":\"b\xED\xA0\x80\"}]}";
  const Translation t = run(Source::fourchan, thread("g", 1), body);
  ASSERT_TRUE(t.ok());
  EXPECT_TRUE(valid_utf8(t.json));
  EXPECT_EQ(t.json, repair_utf8(body));
  // Bytes that break UTF-8 outside strings are no JSON.
  EXPECT_FALSE(run(Source::fourchan, thread("g", 1), "{\"posts\":[{\"no\":1}]\xFF}").ok());
}

}  // namespace
}  // namespace dw::proxy::testing
