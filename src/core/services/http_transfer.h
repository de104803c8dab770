// One transfer of the HTTP service, as the transfer thread holds it (shared
// by the libcurl driver, http_transfers.cpp, and the body pipe,
// http_body_pipe.cpp; nothing else includes this).
#pragma once

#include <curl/curl.h>

#include <deque>
#include <mutex>
#include <optional>

#include "core/services/http_body_pipe.h"
#include "core/services/http_head.h"
#include "core/services/http_transfers.h"

namespace dw::services {

struct HttpTransfers::Gate {
  std::mutex mu;
  HttpTransfers* owner = nullptr;  // null once the transfers are gone
};

struct HttpTransfers::Transfer {
  enum class Phase { Created, Sending, Streaming, Finished, Failed };
  HttpTransfers* owner = nullptr;
  std::uint64_t rid = 0;
  HttpRequest request;
  net::RequestPolicy policy;  // the service's, with this request's scope
  Phase phase = Phase::Created;
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  std::string url_text;  // the current hop, as handed to libcurl
  int hops = 0;
  net::HeadReader reader;  // the head being received
  bool head_sent = false;
  bool answered_locally = false;  // a data: URL: the head and body are there from the start
  // A request for the local origin: its handler's call, the bytes it sent
  // that wait for room, and whether its answer has ended.
  bool local = false;
  std::uint64_t local_call = 0;
  std::deque<std::shared_ptr<const std::string>> local_pending;
  std::optional<bool> local_ended;
  HttpResponseHead head;
  BodyPipe body;
  bool paused = false;
  std::size_t yielded_at = 0;  // `body.received` when it last paused only so the transfer thread reads its inbox
  std::string error;
  std::shared_ptr<ipc::Responder> send_waiter, read_waiter;
  std::chrono::steady_clock::time_point touched = std::chrono::steady_clock::now();
  char errbuf[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    release_easy();
    release_local();
  }

  void release_local() {
    if (local && owner->options_.local && phase != Phase::Finished && phase != Phase::Failed)
      owner->options_.local->cancel(local_call);
    local = false;
  }

  void release_easy() {
    if (easy) {
      curl_multi_remove_handle(static_cast<CURLM*>(owner->multi_), easy);
      curl_easy_cleanup(easy);
      easy = nullptr;
    }
    if (header_list) {
      curl_slist_free_all(header_list);
      header_list = nullptr;
    }
  }
};

}  // namespace dw::services
