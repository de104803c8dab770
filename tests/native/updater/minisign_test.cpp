// Signature checks of update packages: well-formed minisign signatures pass,
// and every kind of forgery or damage is refused with its own message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "core/services/updater/minisign.h"
#include "updater_support.h"

namespace dw::updater {
namespace {

using testing::Bytes;
using testing::bytes_of;
using Kind = VerifyError::Kind;

// Feeds key text, signature text and package bytes through parsing and verification and looks at
// which kind of refusal comes out. A table of cases builds one such set each from two fresh key
// pairs, and check() turns the outcome into an optional kind that is empty on success. Further
// tests cover the text of an id mismatch and the Base64 form of the configured key. The last one
// exchanges files with the installed minisign tool in both directions, which ties the tests' own
// signing helper to the real format.
struct Material {
  std::string pubkey_text;
  std::string signature_text;
  Bytes data;
};

// Parses and verifies; the kind of refusal, or nothing when it passes.
std::optional<Kind> check(const Material& m, std::string* message = nullptr) {
  // The key is parsed before the signature, so when both are bad the key is reported. Exceptions
  // of another type are not caught and fail the test. On success the message is left untouched.
  try {
    PublicKey key = parse_public_key(m.pubkey_text);
    Signature sig = parse_signature(m.signature_text);
    verify(key, sig, m.data);
    return std::nullopt;
  } catch (const VerifyError& e) {
    if (message) *message = e.what();
    return e.kind();
  }
}

// Lines count from 0; in a signature text, 1 is the Base64 signature and 2 the trusted comment. An
// index past the end changes nothing, and each line comes out ending in a newline.
std::string replace_line(const std::string& text, std::size_t index, const std::string& line) {
  std::istringstream in(text);
  std::string out, l;
  for (std::size_t i = 0; std::getline(in, l); ++i) out += (i == index ? line : l) + "\n";
  return out;
}

// The material is built late, from the keys the test makes at run time; the second key plays the
// stranger. An empty expectation means the signature must pass.
struct Case {
  const char* name;
  std::function<Material(const testing::TestKey& key, const testing::TestKey& other)> make;
  std::optional<Kind> expected;
};

TEST(updater_signature, AcceptsGenuineSignaturesAndRefusesEachForgeryDistinctly) {
  const Bytes package = bytes_of(std::string(100000, 'x') + "payload");
  const std::vector<Case> cases = {
      {"valid Ed (signature over the bytes)",
       [&](auto& k, auto&) { return Material{testing::public_key_text(k), testing::sign(k, package, false), package}; },
       std::nullopt},
      {"valid ED (signature over the BLAKE2b-512 digest)",
       [&](auto& k, auto&) { return Material{testing::public_key_text(k), testing::sign(k, package, true), package}; },
       std::nullopt},
      {"signed by another key",
       [&](auto& k, auto& other) {
         // The signature carries the other key's id, so the mismatch is reported as such and not
         // as a bad signature.
         return Material{testing::public_key_text(k), testing::sign(other, package, true), package};
       },
       Kind::KeyIdMismatch},
      {"tampered file",
       [&](auto& k, auto&) {
         // Flipping the lowest bit turns one 'x' into 'y' and keeps the length, so only the digest
         // can reveal the change.
         Bytes changed = package;
         changed[5] ^= 1;
         return Material{testing::public_key_text(k), testing::sign(k, package, true), changed};
       },
       Kind::BadSignature},
      {"tampered file, Ed signature",
       [&](auto& k, auto&) {
         // Here the data grows by a byte instead, and the signature is the form made over the
         // bytes themselves.
         Bytes longer = package;
         longer.push_back('!');
         return Material{testing::public_key_text(k), testing::sign(k, package, false), longer};
       },
       Kind::BadSignature},
      {"another key posing under this key id",
       [&](auto& k, auto& other) {
         // The forger copies the id but signs with its own secret key. The id comparison passes,
         // so only the signature check itself can refuse it.
         testing::TestKey forger = other;
         forger.id = k.id;
         return Material{testing::public_key_text(k), testing::sign(forger, package, true), package};
       },
       Kind::BadSignature},
      {"tampered trusted comment",
       [&](auto& k, auto&) {
         // The package signature stays valid, as it does not cover the comment. The global
         // signature covers the signature bytes plus the comment, so it alone fails.
         std::string sig = testing::sign(k, package, true, "timestamp:1700000000\tfile:driftwell");
         return Material{testing::public_key_text(k),
                         replace_line(sig, 2, "trusted comment: timestamp:1800000000\tfile:driftwell"), package};
       },
       Kind::BadGlobalSignature},
      {"garbage signature",
       [&](auto& k, auto&) { return Material{testing::public_key_text(k), "not a signature at all\n", package}; },
       Kind::MalformedSignature},
      {"signature line of the wrong length",
       [&](auto& k, auto&) {
         // Twelve Base64 characters hold 9 bytes, while a signature line needs 74: 2 for the
         // algorithm, 8 for the key id and 64 for the signature.
         return Material{testing::public_key_text(k),
                         replace_line(testing::sign(k, package, true), 1, "RURBQUFBQUFB"), package};
       },
       Kind::MalformedSignature},
      {"garbage key",
       [&](auto& k, auto&) { return Material{"untrusted comment: x\n@@@@\n", testing::sign(k, package, true), package}; },
       Kind::MalformedKey},
      {"key of the wrong algorithm",
       [&](auto& k, auto&) {
         std::string text = testing::public_key_text(k);
         // The key line is 56 characters, which decode to 42 bytes: 2 for the algorithm, 8 for the
         // id and 32 for the key. Changing byte 1 spoils only the algorithm mark and leaves the
         // length right.
         auto raw = *decode_base64(text.substr(text.find('\n') + 1, 56));
         raw[1] = 'X';
         return Material{"untrusted comment: x\n" + encode_base64(raw) + "\n", testing::sign(k, package, true), package};
       },
       Kind::MalformedKey},
  };
  const auto key = testing::make_key();
  const auto other = testing::make_key();
  std::map<Kind, std::string> heads;  // the opening words of each kind's message
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message;
    auto got = check(c.make(key, other), &message);
    EXPECT_EQ(got, c.expected) << message;
    // Keeps only the opening, so that details later in a message cannot make two kinds look
    // different. Where several cases share a kind, the last one stays.
    if (got) heads[*got] = message.substr(0, 30);
  }
  // Five kinds must have turned up in the table. Equal openings would collapse in the set and make
  // it smaller than the map.
  ASSERT_EQ(heads.size(), 5u);
  std::set<std::string> distinct;
  for (auto& [kind, head] : heads) distinct.insert(head);
  EXPECT_EQ(distinct.size(), 5u) << "two kinds of refusal read alike";
}

// The message has to show both the expected id and the id found in the signature, in the same hex
// form that key_id_hex gives.
TEST(updater_signature, KeyIdMismatchNamesBothIds) {
  const auto key = testing::make_key(), other = testing::make_key();
  Material m{testing::public_key_text(key), testing::sign(other, bytes_of("abc"), true), bytes_of("abc")};
  std::string message;
  ASSERT_EQ(check(m, &message), Kind::KeyIdMismatch);
  EXPECT_NE(message.find(key_id_hex(key.id)), std::string::npos) << message;
  EXPECT_NE(message.find(key_id_hex(other.id)), std::string::npos) << message;
}

TEST(updater_signature, ConfiguredKeyFormIsBase64OfTwoLinesOf56) {
  const auto key = testing::make_key();
  std::string config = testing::public_key_config(key);
  // The key text is 113 bytes: 55 characters of comment, 56 of Base64 and two newlines. Base64
  // turns each started group of 3 bytes into 4 characters, so 38 groups make 152.
  EXPECT_EQ(config.size(), 152u);
  PublicKey parsed = parse_public_key_base64(config);
  EXPECT_EQ(parsed.key_id, key.id);
  EXPECT_TRUE(std::equal(parsed.key.begin(), parsed.key.end(), key.pk.begin()));
  EXPECT_THROW(parse_public_key_base64("not base64!"), VerifyError);
}

// A signature made by the minisign tool itself, both in its default (digest)
// form and in the legacy form over the bytes.
TEST(updater_signature, AcceptsSignaturesOfTheMinisignTool) {
  // The tool is optional on a test machine; without it the test is reported as skipped, not as
  // passed.
  if (std::system("command -v minisign >/dev/null 2>&1") != 0) GTEST_SKIP() << "minisign is not installed";
  namespace fs = std::filesystem;
  char tmpl[] = "/tmp/dw-minisign-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  fs::path dir(tmpl);
  auto slurp = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // minisign reads it.
    std::ofstream(dir / "package", std::ios::binary) << "the new executable\n" << std::string(5000, '\x7f');
  }
  std::string d = dir.string();
  // The -W option makes a key without a password, so the command does not stop to ask for one.
  std::string gen = "cd '" + d + "' && minisign -G -p pub -s sec -W >/dev/null 2>&1";
  ASSERT_EQ(std::system(gen.c_str()), 0);
  std::string s1 = "cd '" + d + "' && minisign -S -s sec -m package -x hashed.minisig -t 'file:package' >/dev/null 2>&1";
  // The -l option asks for the legacy form over the bytes; the command before it uses the tool's
  // default digest form.
  std::string s2 = "cd '" + d + "' && minisign -S -l -s sec -m package -x legacy.minisig >/dev/null 2>&1";
  ASSERT_EQ(std::system(s1.c_str()), 0);
  ASSERT_EQ(std::system(s2.c_str()), 0);

  std::string pub = slurp(dir / "pub");
  std::string data = slurp(dir / "package");
  for (const char* name : {"hashed.minisig", "legacy.minisig"}) {
    SCOPED_TRACE(name);
    Material m{pub, slurp(dir / name), bytes_of(data)};
    std::string message;
    EXPECT_EQ(check(m, &message), std::nullopt) << message;
    // The same signature is tried again after one bit of the last byte changes, so both forms are
    // shown to depend on the data up to its end.
    m.data.back() ^= 1;
    EXPECT_EQ(check(m), Kind::BadSignature);
  }
  EXPECT_TRUE(parse_signature(slurp(dir / "hashed.minisig")).prehashed);

  // And the tool accepts what the tests' own signing makes, so the table above
  // exercises the genuine format.
  const auto key = testing::make_key();
  std::ofstream(dir / "ours.pub") << testing::public_key_text(key);
  std::ofstream(dir / "ours.minisig") << testing::sign(key, bytes_of(data), true);
  // The tool's output is discarded, so its exit status alone tells whether it accepted the
  // signature.
  std::string v = "cd '" + d + "' && minisign -V -q -p ours.pub -x ours.minisig -m package >/dev/null 2>&1";
  EXPECT_EQ(std::system(v.c_str()), 0);
  EXPECT_FALSE(parse_signature(slurp(dir / "legacy.minisig")).prehashed);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace dw::updater
