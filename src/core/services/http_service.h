// The shell's HTTP service ("http"): the page's requests, made natively within
// the HTTP URL scope, with streamed bodies that travel as raw bytes.
//
//   fetch {method, url, headers: [[name, value]...]} -> rid
//     A request with a body is sent as a bytes payload instead: the JSON text
//     above, one NUL byte, then the body's raw bytes.
//   fetch_send {rid, bulk?} -> {status, statusText, url, headers, rid}
//     bulk: the body goes straight into sealed memory files (the bulk path)
//   fetch_read_body {rid} -> raw bytes, or a sealed memory file for a caller
//     of the bulk path; the final piece is marked last
//   fetch_cancel {rid} -> null         (the request; a pending send fails)
//   fetch_cancel_body {rid} -> null    (the body; a pending read ends)
//
// The URL is parsed once; the scope is tested on the parsed form, libcurl gets
// the re-serialised URL, and every redirect hop is tested again. URLs with
// credentials and schemes other than http and https are refused; data: URLs
// are answered locally. TLS is always verified; there is no cookie jar.
#pragma once

#include <memory>

#include "core/ipc/service.h"
#include "core/services/http_transfers.h"

namespace dw::services {

class HttpService : public ipc::Service {
 public:
  explicit HttpService(HttpTransfers::Options options = default_options());
  static HttpTransfers::Options default_options();

  std::string_view name() const override { return "http"; }
  bool handle(std::string_view command, ipc::Call& call) override;

  HttpTransfers& transfers() { return *transfers_; }

 private:
  void fetch(ipc::Call& call);
  std::unique_ptr<HttpTransfers> transfers_;
};

}  // namespace dw::services
