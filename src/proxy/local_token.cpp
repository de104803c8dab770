/*
 * Draws a random token for the run, hands it out to a well-formed JSON request, and compares what
 * later requests carry against it.
 */
#include "proxy/local_token.h"

#include <nlohmann/json.hpp>

#include <random>

namespace dw::proxy {
namespace {

std::string random_token() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::random_device device;  // the system's source of randomness
  std::string token;
  // The alphabet has exactly 64 characters, so the remainder falls evenly on all of them.
  for (int i = 0; i < 32; ++i) token.push_back(kAlphabet[device() % 64]);
  return token;
}

std::string error_body(std::string_view message) { return nlohmann::json{{"error", message}}.dump(); }

}  // namespace

LocalToken::LocalToken() : token_(random_token()) {}

bool LocalToken::admits(const Headers& headers) const {
  const std::string* given = find_header(headers, "X-App-Token");
  if (!given || given->size() != token_.size()) return false;
  unsigned char diff = 0;  // compared in full whatever differs first
  // A single differing bit in any pair of bytes stays set in diff, so it ends at zero only if all
  // pairs match.
  for (std::size_t i = 0; i < token_.size(); ++i) diff |= static_cast<unsigned char>((*given)[i] ^ token_[i]);
  return diff == 0;
}

LocalToken::Answer LocalToken::answer(const ProxyRequest& request) const {
  const std::string* type = find_header(request.headers, "Content-Type");
  // "application/json" is 16 characters long, so a tail such as "; charset=utf-8" is let through.
  if (!type || type->substr(0, 16) != "application/json") return {415, error_body("Content-Type must be application/json")};
  // With exceptions off, broken JSON comes back as a discarded value, which is no object and so
  // meets the same 400.
  auto body = nlohmann::json::parse(request.body, nullptr, false);
  if (!body.is_object()) return {400, error_body("The token request is a JSON object.")};
  auto device = body.find("deviceId");
  if (device == body.end() || !device->is_string() || device->get_ref<const std::string&>().empty())
    return {400, error_body("The token request names a device.")};
  return {200, nlohmann::json{{"token", token_}, {"expiresIn", kExpiresIn}}.dump()};
}

}  // namespace dw::proxy
