/*
 * Connects WebKit's notification signals to a user prompt and to the session bus. Permission
 * requests are checked for origin, then answered from the saved record or parked until the single
 * prompt closes. Notifications go through deliver, which queues them while the bus connection is
 * being opened and sends them directly once it exists. Both paths share one State object, whose
 * address is the user data of the signal handlers and bus callbacks. The bus is contacted only
 * when the first notification arrives.
 */
#include "platform/gtk/notifications.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dw_config.gen.h"
#include "app/notification_permission.h"

namespace dw::gtk {

namespace {

constexpr const char* kBusName = "org.freedesktop.Notifications";
constexpr const char* kObjectPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// Bounds each bus call. A service that does not answer the capability query therefore delays the
// queued notifications by 5 seconds at most, because that callback flushes them on failure too.
constexpr int kCallTimeoutMs = 5000;

// The origin of the page a view shows ("driftwell://localhost"), empty when it shows none.
std::string page_origin(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri || !*uri) return {};
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(uri);
  if (!origin) return {};
  gchar* text = webkit_security_origin_to_string(origin);
  std::string out = text ? text : "";
  g_free(text);
  webkit_security_origin_unref(origin);
  return out;
}

// Page text ends up in D-Bus strings, which must be valid UTF-8. Invalid bytes are replaced rather
// than the notification being lost, and null becomes an empty string.
std::string valid_utf8(const char* text) {
  if (!text) return {};
  gchar* valid = g_utf8_make_valid(text, -1);
  std::string out = valid;
  g_free(valid);
  return out;
}

}  // namespace

// Held through a unique_ptr so that its address stays fixed: the handlers receive it as a raw
// pointer.
struct DesktopNotifications::State {
  WebKitWebContext* context = nullptr;
  std::string record_path;
  std::string app_origin = std::string(config::kAppOrigin);

  // The permission prompt and the requests waiting for its answer.
  GtkWidget* dialog = nullptr;
  // Each entry holds one reference, taken in ask and released in answer_waiting.
  std::vector<WebKitPermissionRequest*> waiting;

  // Delivery: the session bus once it is reached; notifications raised before then wait.
  GDBusConnection* bus = nullptr;
  // True only while g_bus_get is in flight, which keeps a burst of notifications from starting
  // several connections.
  bool connecting = false;
  // Once set it stays set: later notifications are dropped without another connection attempt.
  bool no_bus = false;
  // Stays false unless the service lists "body-markup", so the body is prepared for a plain-text
  // service by default.
  bool markup = false;
  bool service_failure_said = false;
  std::vector<std::pair<std::string, std::string>> queued;

  // Destroying an open prompt runs on_prompt_destroyed at once, while the members are still alive,
  // and that denies the waiting requests. The call after it then finds an empty list.
  ~State() {
    if (dialog) gtk_widget_destroy(dialog);
    answer_waiting(false, false);
    if (bus) g_object_unref(bus);
  }

  // --- the permission -------------------------------------------------------

  // Replays a remembered grant: every web process then starts with our
  // origin allowed. A refusal is not replayed, so a later click can ask again.
  void replay_permission() const {
    // A null list is a valid empty GList, so without a grant the context is initialised with no
    // allowed origins and the free below does nothing.
    GList* allowed = nullptr;
    if (read_notification_permission(record_path, app_origin) == NotificationPermission::Granted) {
      std::string uri = app_origin + "/";
      allowed = g_list_prepend(allowed, webkit_security_origin_new_for_uri(uri.c_str()));
    }
    webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
    g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
  }

  // Answers every parked request the same way and drops its reference. With remember set the
  // answer is saved first; a failed save is only reported, and the requests still get their
  // answer.
  void answer_waiting(bool allowed, bool remember) {
    if (remember) {
      std::string error = remember_notification_permission(
          record_path, app_origin, app_origin, allowed ? NotificationPermission::Granted : NotificationPermission::Denied);
      if (!error.empty()) std::fprintf(stderr, "driftwell: the notification answer was not saved: %s\n", error.c_str());
    }
    // The list is taken out before any request is answered, so a request that arrives during the
    // loop starts a new list instead of changing the one being walked.
    std::vector<WebKitPermissionRequest*> requests = std::move(waiting);
    waiting.clear();
    for (WebKitPermissionRequest* request : requests) {
      if (allowed) webkit_permission_request_allow(request);
      else webkit_permission_request_deny(request);
      g_object_unref(request);
    }
  }

  // Parks the request and opens the prompt if none is open. The added reference keeps the request
  // alive after the signal handler returns, since the answer comes later.
  void ask(WebKitWebView* view, WebKitPermissionRequest* request) {
    waiting.push_back(WEBKIT_PERMISSION_REQUEST(g_object_ref(request)));
#ifdef DW_AUTOMATION
    // The test build answers for the user when told to, so tests need no dialog.
    if (const char* answer = g_getenv("DW_TEST_NOTIFICATION_ANSWER")) {
      // Any value other than "allow" counts as a refusal, and either answer is written to the
      // record.
      answer_waiting(std::strcmp(answer, "allow") == 0, true);
      return;
    }
#endif
    if (dialog) return;  // the open prompt answers this request too
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    // For a view that is not inside a window, gtk_widget_get_toplevel returns the topmost widget
    // it finds, which need not be a window. The check prevents a bad cast and leaves the prompt
    // without a parent.
    GtkWindow* parent = top && gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
    dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), GTK_MESSAGE_QUESTION,
                                    GTK_BUTTONS_NONE, "Allow desktop notifications?");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog),
                                             "%s can tell you when a saved search finds new threads.",
                                             std::string(config::kProductName).c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Don't Allow", GTK_RESPONSE_REJECT, "Allow", GTK_RESPONSE_ACCEPT,
                           nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    g_signal_connect(dialog, "response", G_CALLBACK(on_prompt_response), this);
    // The prompt can also go away with its parent window, with no response emitted, so destruction
    // needs its own handler.
    g_signal_connect(dialog, "destroy", G_CALLBACK(on_prompt_destroyed), this);
    gtk_widget_show(dialog);
  }

  // A choice is remembered; closing the prompt without one refuses this time only.
  static void on_prompt_response(GtkDialog* dialog, gint response, gpointer self_ptr) {
    auto* self = static_cast<State*>(self_ptr);
    bool chose = response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT;
    // The answer must come before the destroy below. Destroying runs on_prompt_destroyed, which
    // denies whatever is still waiting, so the reverse order would turn "Allow" into a refusal.
    self->answer_waiting(response == GTK_RESPONSE_ACCEPT, chose);
    gtk_widget_destroy(GTK_WIDGET(dialog));
  }

  // Clears the pointer so the next request can open a new prompt. After a normal response the list
  // is already empty and the denial does nothing.
  static void on_prompt_destroyed(GtkWidget*, gpointer self_ptr) {
    auto* self = static_cast<State*>(self_ptr);
    self->dialog = nullptr;
    self->answer_waiting(false, false);
  }

  // The record is read again each time, so an answer given during this run reaches web processes
  // started later.
  static void on_initialize_permissions(WebKitWebContext*, gpointer self_ptr) {
    static_cast<State*>(self_ptr)->replay_permission();
  }

  // Returning FALSE leaves other kinds of permission request to WebKit's default handling; TRUE
  // means the request is answered here, now or later. Only a saved grant skips the prompt: a saved
  // refusal leads to ask again.
  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self_ptr) {
    if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return FALSE;
    auto* self = static_cast<State*>(self_ptr);
    if (!is_app_notification_origin(page_origin(view), self->app_origin)) {
      webkit_permission_request_deny(request);
      return TRUE;
    }
    if (read_notification_permission(self->record_path, self->app_origin) == NotificationPermission::Granted) {
      webkit_permission_request_allow(request);
      return TRUE;
    }
    self->ask(view, request);
    return TRUE;
  }

  // --- delivery ---------------------------------------------------------------

  void deliver(std::string summary, std::string body) {
    if (no_bus) return;
    if (!bus) {
      queued.emplace_back(std::move(summary), std::move(body));
      if (!connecting) {
        connecting = true;
        g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus_ready, this);
      }
      return;
    }
    send(summary, body);
  }

  // Starts an asynchronous Notify call. g_variant_new copies the strings and consumes both
  // builders, and the call takes over the floating result, so nothing needs freeing here and the
  // locals may go out of scope before the reply.
  void send(const std::string& summary, const std::string& body) {
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    std::string entry(config::kIdentifier);
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(entry.c_str()));
    // Depends on the markup flag, which is why queued notifications are held until the capability
    // query has finished.
    std::string text = notification_body_text(body, markup);
    std::string app_name(config::kProductName);
    g_dbus_connection_call(bus, kBusName, kObjectPath, kInterface, "Notify",
                           g_variant_new("(susssasa{sv}i)", app_name.c_str(), 0u, "", summary.c_str(), text.c_str(),
                                         &actions, &hints, -1),
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, on_notified, this);
  }

  void flush() {
    auto pending = std::move(queued);
    queued.clear();
    for (const auto& [summary, body] : pending) send(summary, body);
  }

  // Finishes the connection attempt. On failure the queue is discarded and delivery stays off; on
  // success the service is asked for its capabilities first, and the queue is sent from that
  // callback.
  static void on_bus_ready(GObject*, GAsyncResult* result, gpointer self_ptr) {
    auto* self = static_cast<State*>(self_ptr);
    self->connecting = false;
    GError* error = nullptr;
    self->bus = g_bus_get_finish(result, &error);
    if (!self->bus) {
      std::fprintf(stderr, "driftwell: desktop notifications are off: no session bus (%s)\n",
                   error ? error->message : "unknown error");
      if (error) g_error_free(error);
      self->no_bus = true;
      self->queued.clear();
      return;
    }
    // The bus going away must not end the app (the shared connection would by default).
    g_dbus_connection_set_exit_on_close(self->bus, FALSE);
    g_dbus_connection_call(self->bus, kBusName, kObjectPath, kInterface, "GetCapabilities", nullptr,
                           G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, on_capabilities,
                           self);
  }

  static void on_capabilities(GObject* bus, GAsyncResult* result, gpointer self_ptr) {
    auto* self = static_cast<State*>(self_ptr);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (reply) {
      GVariantIter* caps = nullptr;
      const char* cap = nullptr;
      g_variant_get(reply, "(as)", &caps);
      // "&s" borrows each string from the reply instead of copying it, so cap must not be used
      // after the reply is released.
      while (g_variant_iter_next(caps, "&s", &cap))
        if (std::strcmp(cap, "body-markup") == 0) self->markup = true;
      g_variant_iter_free(caps);
      g_variant_unref(reply);
    }
    if (error) g_error_free(error);  // Notify says why, if the service is missing
    // Runs on failure as well; the queued notifications then go out with markup still false.
    self->flush();
  }

  // Only the first failure is printed, but later notifications are still attempted. The id in the
  // reply is not kept.
  static void on_notified(GObject* bus, GAsyncResult* result, gpointer self_ptr) {
    auto* self = static_cast<State*>(self_ptr);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (reply) g_variant_unref(reply);
    if (error) {
      if (!self->service_failure_said)
        std::fprintf(stderr, "driftwell: a desktop notification was not shown: %s\n", error->message);
      self->service_failure_said = true;
      g_error_free(error);
    }
  }

  // A notification from another origin is dropped here, yet still reported as handled.
  static gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification, gpointer self_ptr) {
    auto* self = static_cast<State*>(self_ptr);
    if (is_app_notification_origin(page_origin(view), self->app_origin))
      self->deliver(valid_utf8(webkit_notification_get_title(notification)),
                    valid_utf8(webkit_notification_get_body(notification)));
    return TRUE;  // never the web view's own delivery
  }
};

DesktopNotifications::DesktopNotifications(WebKitWebContext* context, std::string record_path)
    : state_(std::make_unique<State>()) {
  state_->context = context;
  state_->record_path = std::move(record_path);
  // Connected before the direct replay below, so a request from the context for initial
  // permissions finds the handler in place.
  g_signal_connect(context, "initialize-notification-permissions", G_CALLBACK(State::on_initialize_permissions),
                   state_.get());
  // Before the first page loads, for the web process started for it.
  state_->replay_permission();
}

DesktopNotifications::~DesktopNotifications() {
  // The context can outlive this object, and its handler holds a raw pointer to the state. The
  // state is still valid here because members are destroyed after this body. No reference to the
  // context is taken, so it must still be alive at this point.
  g_signal_handlers_disconnect_by_data(state_->context, state_.get());
}

// Call once per view: a second call would connect the handlers twice and deliver each notification
// to them again.
void DesktopNotifications::watch_view(WebKitWebView* view) {
  g_signal_connect(view, "permission-request", G_CALLBACK(State::on_permission_request), state_.get());
  g_signal_connect(view, "show-notification", G_CALLBACK(State::on_show_notification), state_.get());
}

}  // namespace dw::gtk
