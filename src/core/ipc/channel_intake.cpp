/*
 * Turns a channel request into a call with its key and passes it to a CallIntake for its body.
 * take() reads the address and judges the sender on the calling thread, while the body reader and
 * the route are wrapped in closures that the intake's thread runs later.
 */
#include "core/ipc/channel_intake.h"

namespace dw::ipc {

CallHead read_call_head(const ChannelRequest& request, std::string_view scheme, std::string_view app_origin) {
  CallAddress address = read_call_address(request.uri, scheme);
  CallHead head;
  head.call.command = std::move(address.command);
  head.call.caller = request.caller;
  head.call.caller.local = is_app_page(request.caller.page_url, app_origin) && request_from_app(request, app_origin);
  head.key = std::move(address.key);
  head.bytes_kind = address.bytes_kind;
  head.stated_length = address.stated_length;
  return head;
}

ChannelIntake::ChannelIntake(std::string scheme, std::string app_origin)
    : scheme_(std::move(scheme)), app_origin_(std::move(app_origin)) {}

void ChannelIntake::take(ChannelRequest request, std::shared_ptr<Responder> responder, Route route) {
  CallHead head = read_call_head(request, scheme_, app_origin_);
  head.call.responder = std::move(responder);
  // Without a stated length the reader makes room for 64 KiB first and grows.
  const bool stated = head.stated_length.has_value();
  // With a stated length of 10 the intake passes a limit of 11, and room for all 11 bytes is asked
  // for at once.
  CallIntake::Reader read = [body = std::move(request.body), stated](std::size_t limit) {
    return body ? body(limit, stated ? limit : std::size_t{64} << 10) : std::string();
  };
  // The key waits in the closure until the call's body has been decoded.
  bodies_.submit(std::move(head.call), head.bytes_kind, head.stated_length, std::move(read),
                 [route = std::move(route), key = std::move(head.key)](Call call) { route(std::move(call), key); });
}

}  // namespace dw::ipc
