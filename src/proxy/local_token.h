// The proxy's access token, made here for the run: the page asks for it as
// it would ask a remote proxy, and every other request must carry it in
// "X-App-Token". No network call is ever made for it.
#pragma once

#include <string>
#include <string_view>

#include "proxy/http_types.h"

namespace dw::proxy {

class LocalToken {
 public:
  // A random token of 32 URL-safe characters.
  LocalToken();
  explicit LocalToken(std::string token) : token_(std::move(token)) {}
  const std::string& value() const { return token_; }
  // Whether the request carries this token in "X-App-Token".
  bool admits(const Headers& headers) const;

  struct Answer {
    int status;
    std::string body;  // JSON
  };
  // The answer to a token request: {token, expiresIn} for a JSON body naming
  // a device, else a refusal.
  Answer answer(const ProxyRequest& request) const;

  // Announced lifetime. The token itself holds for the run.
  static constexpr int kExpiresIn = 3600;

 private:
  std::string token_;
};

}  // namespace dw::proxy
