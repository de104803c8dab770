// Shared pieces of the updater tests: minisign key pairs and signatures made
// with libsodium, a loopback HTTP server, and calling a service inline.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_server.h"
#include <sodium.h>

#include <nlohmann/json.hpp>

#include "core/ipc/call.h"
#include "core/ipc/service.h"
#include "core/services/updater/minisign.h"

namespace dw::updater::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

struct TestKey {
  std::array<std::uint8_t, 8> id{};
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> pk{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> sk{};
};

inline TestKey make_key() {
  if (sodium_init() < 0) throw std::runtime_error("sodium_init failed");
  TestKey k;
  crypto_sign_keypair(k.pk.data(), k.sk.data());
  randombytes_buf(k.id.data(), k.id.size());
  return k;
}

// The two-line public-key text, as `minisign -G` writes it.
inline std::string public_key_text(const TestKey& k) {
  Bytes raw = {'E', 'd'};
  raw.insert(raw.end(), k.id.begin(), k.id.end());
  raw.insert(raw.end(), k.pk.begin(), k.pk.end());
  return "untrusted comment: minisign public key " + key_id_hex(k.id) + "\n" + encode_base64(raw) + "\n";
}

// The form the build configuration holds: Base64 of the text above.
inline std::string public_key_config(const TestKey& k) { return encode_base64(bytes_of(public_key_text(k))); }

// The trusted comment of a release: minisign's fields and the version.
inline std::string signed_for(const std::string& version) {
  return "timestamp:1700000000\tfile:driftwell-" + version + "\tversion:" + version;
}

// A .minisig text: "Ed" signs the bytes, "ED" their BLAKE2b-512 digest.
inline std::string sign(const TestKey& k, const Bytes& data, bool prehashed,
                        const std::string& trusted_comment = signed_for("0.1.47")) {
  std::array<std::uint8_t, crypto_sign_BYTES> sig{};
  if (prehashed) {
    std::array<std::uint8_t, 64> digest{};
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    crypto_sign_detached(sig.data(), nullptr, digest.data(), digest.size(), k.sk.data());
  } else {
    crypto_sign_detached(sig.data(), nullptr, data.data(), data.size(), k.sk.data());
  }
  Bytes line = {'E', static_cast<std::uint8_t>(prehashed ? 'D' : 'd')};
  line.insert(line.end(), k.id.begin(), k.id.end());
  line.insert(line.end(), sig.begin(), sig.end());
  Bytes global_input(sig.begin(), sig.end());
  global_input.insert(global_input.end(), trusted_comment.begin(), trusted_comment.end());
  std::array<std::uint8_t, crypto_sign_BYTES> global{};
  crypto_sign_detached(global.data(), nullptr, global_input.data(), global_input.size(), k.sk.data());
  return "untrusted comment: signature from minisign secret key\n" + encode_base64(line) + "\ntrusted comment: " +
         trusted_comment + "\n" + encode_base64(global) + "\n";
}

using dw::test::LoopbackServer;

// Runs commands on the calling thread, so each reply is there when handle() returns.
inline void run_inline(std::function<void()> work) { work(); }

// Sends one command; nothing when the service has no such command.
inline std::optional<ipc::Reply> invoke(ipc::Service& service, const std::string& command,
                                        nlohmann::json args = nlohmann::json::object()) {
  auto got = std::make_shared<std::optional<ipc::Reply>>();
  ipc::Call call;
  call.command = "updater|" + command;
  call.args = std::move(args);
  call.responder = std::make_shared<ipc::Responder>([got](ipc::Reply r) { *got = std::move(r); });
  bool taken = service.handle(command, call);
  if (!taken) return std::nullopt;
  return *got;
}

}  // namespace dw::updater::testing
