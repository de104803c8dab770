// Desktop notifications for our page, which the web view does not give an
// embedding app by itself:
//   - the page asking for the permission (from our origin only; any other
//     page is refused) asks the user, and the answer is kept in our data
//     folder; a grant is replayed to every web process before it loads a page,
//     so the page reads "granted" from the start of the next run;
//   - each notification the page raises goes to the desktop's notification
//     service (org.freedesktop.Notifications on the session bus). Without a
//     bus or a service the notification is dropped, said once on stderr.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

namespace dw::gtk {

class DesktopNotifications {
 public:
  // record_path: the file that keeps the user's answer.
  DesktopNotifications(WebKitWebContext* context, std::string record_path);
  ~DesktopNotifications();
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  // Answers the view's notification permission requests and delivers its notifications.
  void watch_view(WebKitWebView* view);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace dw::gtk
