/*
 * Reads minisign public keys and signatures from text and checks data against them with libsodium.
 * The parsers split the text into lines, decode the Base64 and cut the bytes into fixed fields,
 * throwing VerifyError when the shape is wrong. verify then takes both results and checks the key
 * id, the signature over the data and the global signature over the trusted comment, in that
 * order. trusted_comment_field only cuts up text, so its result counts as signed only once verify
 * has returned for that signature.
 */
#include "core/services/updater/minisign.h"

#include <cstring>
#include <mutex>

#include <sodium.h>

namespace dw::updater {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

void ensure_sodium() {
  static std::once_flag once;
  // If the start fails and throws, the flag stays unset and the next call tries again.
  std::call_once(once, [] {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
  });
}

// Splits into lines without their "\n" or "\r\n"; a final line feed ends the
// last line rather than starting an empty one.
std::vector<std::string_view> split_lines(std::string_view text) {
  // These are views into text, which must outlive them. Empty lines at the end are dropped, but
  // one in the middle stays and counts towards the parsers' line checks.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Being noreturn, this lets the parsers use a decoded value straight after its check.
[[noreturn]] void bad_key(const std::string& why) {
  throw VerifyError(VerifyError::Kind::MalformedKey, "the updater's public key is malformed: " + why);
}

[[noreturn]] void bad_sig(const std::string& why) {
  throw VerifyError(VerifyError::Kind::MalformedSignature, "the update signature is malformed: " + why);
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  ensure_sodium();
  // Four characters give at most three bytes, and the extra 3 covers the rounding: 6 characters
  // get room for 3 + 3 = 6 bytes.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t len = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium stops at the first foreign character and still reports
  // success, so the end is compared with the text's. No characters are skipped either, which is
  // why callers trim first.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

std::string encode_base64(std::span<const std::uint8_t> bytes) {
  ensure_sodium();
  // The length includes a closing zero byte: 3 bytes need 4 characters plus 1. The resize below
  // cuts it off.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return out;
}

std::string key_id_hex(const KeyId& id) {
  static const char* digits = "0123456789ABCDEF";
  // The last byte comes first, so the bytes 01 02 03 04 05 06 07 08 print as "0807060504030201".
  std::string s;
  // minisign prints the id as a little-endian 64-bit number.
  for (std::size_t i = id.size(); i-- > 0;) {
    s += digits[id[i] >> 4];
    s += digits[id[i] & 0xF];
  }
  return s;
}

PublicKey parse_public_key(std::string_view text) {
  auto lines = split_lines(text);
  std::size_t at = 0;
  // The comment line is optional, but exactly one line must follow it.
  if (!lines.empty() && lines[0].starts_with(kUntrusted)) at = 1;
  if (at >= lines.size()) bad_key("no key line");
  if (at + 1 != lines.size()) bad_key("unexpected text after the key line");
  auto raw = decode_base64(trim(lines[at]));
  if (!raw) bad_key("the key line is not Base64");
  // The layout is 2 bytes of algorithm, 8 of key id and 32 of key, hence the offsets 2 and 10
  // below. The copies rely on this length check.
  if (raw->size() != 2 + 8 + 32) bad_key("the key has " + std::to_string(raw->size()) + " bytes, not 42");
  if ((*raw)[0] != 'E' || (*raw)[1] != 'd') bad_key("unsupported key algorithm");
  PublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

// The value is Base64 around the whole key text, whose key line is Base64 again, so two layers are
// decoded.
PublicKey parse_public_key_base64(std::string_view base64_text) {
  auto text = decode_base64(trim(base64_text));
  if (!text) bad_key("the configured value is not Base64");
  return parse_public_key(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
}

Signature parse_signature(std::string_view text) {
  auto lines = split_lines(text);
  // Checked first, because the lines are used by index: untrusted comment, signature, trusted
  // comment, global signature.
  if (lines.size() != 4) bad_sig("expected 4 lines, found " + std::to_string(lines.size()));
  if (!lines[0].starts_with(kUntrusted)) bad_sig("the first line is not an untrusted comment");
  auto raw = decode_base64(trim(lines[1]));
  if (!raw) bad_sig("the signature line is not Base64");
  if (raw->size() != 2 + 8 + 64) bad_sig("the signature has " + std::to_string(raw->size()) + " bytes, not 74");
  Signature sig;
  // "Ed" signs the data itself and "ED" signs its BLAKE2b hash; verify chooses its input by this
  // flag.
  if ((*raw)[0] == 'E' && (*raw)[1] == 'd') {
    sig.prehashed = false;
  } else if ((*raw)[0] == 'E' && (*raw)[1] == 'D') {
    sig.prehashed = true;
  } else {
    bad_sig("unsupported signature algorithm");
  }
  std::memcpy(sig.key_id.data(), raw->data() + 2, 8);
  std::memcpy(sig.signature.data(), raw->data() + 10, 64);
  if (!lines[2].starts_with(kTrusted)) bad_sig("the third line is not a trusted comment");
  // Kept untrimmed, because the global signature covers these bytes exactly.
  sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  auto global = decode_base64(trim(lines[3]));
  if (!global) bad_sig("the global signature line is not Base64");
  if (global->size() != 64) bad_sig("the global signature has " + std::to_string(global->size()) + " bytes, not 64");
  std::memcpy(sig.global_signature.data(), global->data(), 64);
  return sig;
}

// In a comment with the tab-separated fields "timestamp:1" and "file:app", the key "file" gives
// "app". The first match wins.
std::optional<std::string> trusted_comment_field(std::string_view comment, std::string_view key) {
  std::size_t start = 0;
  while (start <= comment.size()) {
    std::size_t tab = comment.find('\t', start);
    if (tab == std::string_view::npos) tab = comment.size();
    std::string_view field = comment.substr(start, tab - start);
    // The size test keeps the index in range, and the colon test stops "file" from matching
    // "filename:x".
    if (field.size() > key.size() && field.starts_with(key) && field[key.size()] == ':')
      return std::string(field.substr(key.size() + 1));
    start = tab + 1;
  }
  return std::nullopt;
}

void verify(const PublicKey& key, const Signature& sig, std::span<const std::uint8_t> data) {
  ensure_sodium();
  // The id is not proof of anything; it allows a clearer message than a failed signature would.
  if (sig.key_id != key.key_id) {
    throw VerifyError(VerifyError::Kind::KeyIdMismatch,
                      "the update is signed with another key (key id " + key_id_hex(sig.key_id) +
                          ", expected " + key_id_hex(key.key_id) + ")");
  }
  int ok;
  if (sig.prehashed) {
    // A 64-byte digest, made without a key: the null pointer and 0 say so.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    ok = crypto_sign_verify_detached(sig.signature.data(), digest.data(), digest.size(), key.key.data());
  } else {
    ok = crypto_sign_verify_detached(sig.signature.data(), data.data(), data.size(), key.key.data());
  }
  if (ok != 0) {
    throw VerifyError(VerifyError::Kind::BadSignature,
                      "the update package does not match its signature");
  }
  // The global signature covers the 64 signature bytes followed by the comment, which ties the
  // comment to this signature and so to this data.
  std::vector<std::uint8_t> signed_text(sig.signature.begin(), sig.signature.end());
  signed_text.insert(signed_text.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), signed_text.data(), signed_text.size(),
                                  key.key.data()) != 0) {
    throw VerifyError(VerifyError::Kind::BadGlobalSignature,
                      "the update signature's trusted comment does not match its global signature");
  }
}

}  // namespace dw::updater
