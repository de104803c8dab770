// Takes requests to the command channel in: reads what each one says and who
// sent it, refuses what may not be read (a body stated over the cap, one
// unlike its stated length, JSON too deep) and hands every other call on, in
// the order the requests came, with the key it carried; the router then
// checks the sender, the key and the capability.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/ipc/call_body.h"
#include "core/ipc/channel.h"

namespace dw::ipc {

// A call read from its request, before its body.
struct CallHead {
  Call call;  // command and caller (`local` only for our page, by POST, of our Origin); no arguments yet
  std::string key;
  bool bytes_kind = false;
  std::optional<std::size_t> stated_length;
};

// `scheme` is the channel's ("ipc"), `app_origin` the page's ("driftwell://localhost").
CallHead read_call_head(const ChannelRequest& request, std::string_view scheme, std::string_view app_origin);

class ChannelIntake {
 public:
  // Takes an accepted call and its key; runs on the intake's thread.
  using Route = std::function<void(Call, std::string key)>;

  ChannelIntake(std::string scheme, std::string app_origin);

  // Every request is answered through `responder`: by the intake when it
  // refuses one (at once, on this thread, for a body stated over the cap),
  // else by whoever `route` hands the call to.
  void take(ChannelRequest request, std::shared_ptr<Responder> responder, Route route);

 private:
  std::string scheme_;
  std::string app_origin_;
  CallIntake bodies_;  // last: its thread ends first
};

}  // namespace dw::ipc
