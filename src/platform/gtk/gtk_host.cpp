#include "platform/gtk/gtk_host.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <cstring>
#include <string>
#include <vector>

#include "dw_config.gen.h"
#include "app/compositing.h"
#include "app/notification_permission.h"
#include "app/page_files.h"
#include "app/startup_look.h"
#include "platform/gtk/bulk_channel.h"
#include "platform/gtk/known_folders.h"
#include "platform/gtk/notifications.h"
#include "platform/gtk/page_downloads.h"
#include "platform/gtk/scheme_handlers.h"
#include "platform/gtk/system_actions.h"
#include "platform/gtk/window_memory.h"
#include "core/authority/frame_policy.h"

namespace dw::gtk {

namespace {

// Whether this machine has a GPU the web view can draw with; looked for once a run.
bool machine_has_gpu() {
  static const bool found = gpu_render_node_available();
  return found;
}

// Chosen once for the run, from the machine and DW_WEBVIEW_COMPOSITING.
Compositing web_view_compositing() {
  static const Compositing chosen = choose_compositing(std::getenv("DW_WEBVIEW_COMPOSITING"), machine_has_gpu());
  return chosen;
}

std::string js_string(const std::string& s) { return nlohmann::json(s).dump(); }

// How long closing the window waits for the page's last writes before it
// closes anyway (a page that hangs must not keep the app open).
constexpr guint kCloseWaitMs = 3000;

// Run in the page before the window closes: it ends what it records and
// resolves once its writes are saved.
constexpr const char* kBeforeClose = "if (window.__DW_BEFORE_CLOSE__) await window.__DW_BEFORE_CLOSE__(); return true;";

// The only calls the page may send without an answer (its writes while it unloads).
bool is_unanswered_call(const std::string& command) {
  return command == "store|set" || command == "store|save" || command == "store|delete";
}

bool is_external_link(const char* uri) {
  return g_str_has_prefix(uri, "http://") || g_str_has_prefix(uri, "https://") ||
         g_str_has_prefix(uri, "mailto:") || g_str_has_prefix(uri, "tel:");
}

class GtkWindowHost final : public WindowHost {
 public:
  GtkWindowHost(int argc, char** argv) : argv_(argv, argv + argc) {
    // Remember the executable's path now: once an update has been renamed over
    // it, /proc/self/exe names the deleted old file.
    if (char* exe = g_file_read_link("/proc/self/exe", nullptr)) {
      exe_path_ = exe;
      g_free(exe);
    }
    for (int i = 1; i < argc; ++i)
      if (std::strcmp(argv[i], "--automation") == 0) automation_ = true;
#ifndef DW_AUTOMATION
    automation_ = false;
#endif
  }

  void run_on_main(std::function<void()> fn) override {
    auto* boxed = new std::function<void()>(std::move(fn));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

  void emit_event(std::string_view name, const nlohmann::ordered_json& payload) override {
    std::string script = "window.__DW_IPC_EVENT__ && window.__DW_IPC_EVENT__(" + js_string(std::string(name)) + "," +
                         payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + ");";
    run_on_main([this, script = std::move(script)] {
      for (WebKitWebView* view : views_)
        webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    });
  }

  void pick_folder(std::string title, std::optional<std::string> start_dir,
                   std::function<void(std::optional<std::string>)> done) override {
    run_on_main([this, title = std::move(title), start_dir = std::move(start_dir), done = std::move(done)]() mutable {
      choose_folder(main_window_ ? GTK_WINDOW(main_window_) : nullptr, title, start_dir, std::move(done));
    });
  }

  std::string write_clipboard_text(const std::string& text) override { return on_main_sync([&] { return clipboard_set_text(text); }); }
  std::string open_uri(const std::string& uri) override { return launch_uri(uri); }
  std::string reveal_file(const std::string& path) override { return reveal_in_file_manager(path); }
  std::optional<std::string> known_folder(KnownFolder which) override { return known_folder_path(which); }
  std::string app_data_dir() override { return app_data_path(std::string(config::kIdentifier)); }

  void restart() override {
    std::vector<char*> args;
    for (auto& a : argv_) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(exe_path_.empty() ? "/proc/self/exe" : exe_path_.c_str(), args.data());
    std::_Exit(1);  // execv failed: nothing sane is left to do
  }

  void exit(int code) override { std::exit(code); }

  std::string open_windows(const AppContext& context, const ipc::Router& router) override {
    scheme_ctx_.app = &context;
    scheme_ctx_.router = &router;
    scheme_ctx_.app_origin = std::string(config::kAppOrigin);
    scheme_ctx_.main_label = "main";

    std::string data_dir = app_data_dir();
    std::string cache_dir = app_cache_path(context.app_config.identifier);
    WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
        "base-data-directory", (data_dir + "/webview").c_str(), "base-cache-directory", (cache_dir + "/webview").c_str(),
        nullptr);
    web_context_ = webkit_web_context_new_with_website_data_manager(data_manager);
    g_object_unref(data_manager);
    // The document-browser model: WebKit keeps resources no element uses any more
    // (up to an eighth to a quarter of its memory cache) and a disk cache, so an
    // image the viewer, a preload and a card all show is fetched once. The
    // document-viewer model keeps nothing and fetched each image again per element.
    webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
    register_schemes(web_context_, &scheme_ctx_);
    prepare_bulk_extension(web_context_, exe_path_, scheme_ctx_);
    watch_page_downloads(web_context_, *this, [this](WebKitWebView* view) {
      return std::find(views_.begin(), views_.end(), view) != views_.end();
    });
    notifications_ = std::make_unique<DesktopNotifications>(web_context_, data_dir + "/" + kNotificationPermissionFile);
    if (automation_) {
      webkit_web_context_set_automation_allowed(web_context_, TRUE);
      g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), this);
    }

    // The stored theme, before the page has run: the first frame is already in its colours.
    look_ = startup_look_from_store_file(data_dir + "/app-data.json");
    for (const auto& w : context.app_config.windows) {
      std::string err = open_window(context, w, router.run_key());
      if (!err.empty()) return err;
    }
    // Asked to end (a session ending, Ctrl+C in a terminal): close like the window's close button.
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(sig, on_end_signal, this);
    return {};
  }

  int run_loop() override {
    gtk_main();
    return exit_code_;
  }

 private:
  template <class F>
  std::string on_main_sync(F&& f) {
    if (g_main_context_is_owner(g_main_context_default())) return f();
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    std::string result;
    run_on_main([&] {
      std::string r = f();
      std::lock_guard<std::mutex> l(mu);
      result = std::move(r);
      done = true;
      cv.notify_all();
    });
    std::unique_lock<std::mutex> l(mu);
    cv.wait(l, [&] { return done; });
    return result;
  }

  std::string open_window(const AppContext& context, const WindowSettings& w, const std::string& key) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), w.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(w.width), static_cast<int>(w.height));
    gtk_window_set_resizable(GTK_WINDOW(window), w.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window), w.decorations);
    gtk_window_set_deletable(GTK_WINDOW(window), w.closable);
    if (w.centered) gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    if (w.min_width > 0 || w.min_height > 0) {
      GdkGeometry hints{};
      hints.min_width = static_cast<int>(w.min_width);
      hints.min_height = static_cast<int>(w.min_height);
      gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    if (w.label == "main" && w.resizable) {
      window_memory_ = std::make_unique<WindowMemory>(app_data_dir() + "/" + kWindowGeometryFile);
      window_memory_->restore(GTK_WINDOW(window), static_cast<int>(w.min_width), static_cast<int>(w.min_height));
      window_memory_->follow(GTK_WINDOW(window));
    }
    if (const WindowIcon* icon = context.default_window_icon) {
      GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon->pixels, GDK_COLORSPACE_RGB, TRUE, 8,
                                                   static_cast<int>(icon->width), static_cast<int>(icon->height),
                                                   static_cast<int>(icon->width * 4), nullptr, nullptr);
      gtk_window_set_icon(GTK_WINDOW(window), pixbuf);
      g_object_unref(pixbuf);
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-received::dwpost", G_CALLBACK(on_unanswered_call), this);
    webkit_user_content_manager_register_script_message_handler(content, "dwpost");
    std::string allow = std::string(config::kAppOrigin) + "/*";
    const char* allow_list[] = {allow.c_str(), nullptr};
    std::string script = "Object.defineProperty(window,'__DW_IPC_KEY__',{value:" + js_string(key) +
                         ",writable:false,configurable:false,enumerable:false});";
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
    std::string look_script = startup_look_script(look_);
    WebKitUserScript* look_user_script =
        webkit_user_script_new(look_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content, look_user_script);
    webkit_user_script_unref(look_user_script);

    GtkWidget* view_widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                                     "user-content-manager", content, "is-controlled-by-automation",
                                                     automation_ ? TRUE : FALSE, nullptr));
    WebKitWebView* view = WEBKIT_WEB_VIEW(view_widget);
    g_object_set_data(G_OBJECT(content), "dw-view", view);
    g_object_unref(content);
    g_object_set_data_full(G_OBJECT(view), "dw-window-label", g_strdup(w.label.c_str()), g_free);
    g_object_set_data_full(G_OBJECT(view), "dw-webview-label", g_strdup(w.label.c_str()), g_free);

    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    webkit_settings_set_enable_fullscreen(settings, TRUE);
    // The page is one document that routes inside itself, so the back/forward
    // cache has nothing to restore; off, it never keeps an earlier copy of the
    // whole page alive after the main frame has loaded another.
    webkit_settings_set_enable_page_cache(settings, FALSE);
    // Compositing layers only where a GPU draws them (see app/compositing.h).
    webkit_settings_set_hardware_acceleration_policy(settings, web_view_compositing() == Compositing::kLayers
                                                                   ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                                                   : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    serve_bulk_reads(view, &scheme_ctx_);
    if (notifications_) notifications_->watch_view(view);
    g_signal_connect(view, "create", G_CALLBACK(on_create), this);
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), this);
    g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), this);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), this);
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), this);

    paint_startup_background(window, view);
    gtk_container_add(GTK_CONTAINER(window), view_widget);
    views_.push_back(view);
    if (w.label == "main") {
      main_window_ = window;
      main_view_ = view;
    }

    // "index.html" opens the root of the app's origin; any other page is a path below it.
    std::string start = std::string(config::kAppOrigin) + "/";
    if (w.page != "index.html") start += w.page;
    // The load first: it starts the web process, which then comes up while
    // the window is realised and mapped (some 10 ms under Xvfb) rather than
    // after. The view is shown before the page has run, so the page starts visible.
    webkit_web_view_load_uri(view, start.c_str());
    if (w.visible) gtk_widget_show_all(window);
    if (w.focused) gtk_window_present(GTK_WINDOW(window));
    return {};
  }

  // The window and the web view take the stored theme's background, so
  // nothing paints white before the page does.
  void paint_startup_background(GtkWidget* window, WebKitWebView* view) const {
    Rgb rgb = look_background(look_, desktop_prefers_dark());
    GdkRGBA colour{rgb.r / 255.0, rgb.g / 255.0, rgb.b / 255.0, 1.0};
    webkit_web_view_set_background_color(view, &colour);
    char css[64];
    std::snprintf(css, sizeof css, "window { background-color: #%02x%02x%02x; }", rgb.r, rgb.g, rgb.b);
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
  }

  // What "system" follows: the desktop asking for dark, or a dark GTK theme.
  static bool desktop_prefers_dark() {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return false;
    gboolean prefer_dark = FALSE;
    gchar* theme_name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme_name, nullptr);
    bool dark = prefer_dark;
    if (theme_name) {
      gchar* lower = g_ascii_strdown(theme_name, -1);
      dark = dark || std::strstr(lower, "dark") != nullptr;
      g_free(lower);
      g_free(theme_name);
    }
    return dark;
  }

  // The main web view stays on the app's scheme; outside links go to the
  // system (the same schemes the opener admits), everything else is refused.
  // Frames of the page show PDFs of the media hosts, of our own object URLs
  // and of data: URLs of the PDF type, and nothing else (see frame_policy.h).
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self_ptr) {
    auto* self = static_cast<GtkWindowHost*>(self_ptr);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return decide_frame_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    if (uri && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        authority::frame_navigation(uri, is_link_or_form(action), frame_sources()) == authority::FrameNavigation::Admit) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    std::string prefix = std::string(config::kAppOrigin) + "/";
    if (uri && (g_str_has_prefix(uri, prefix.c_str()) || std::string(uri) == config::kAppOrigin)) {
      if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        webkit_policy_decision_use(decision);
        return TRUE;
      }
    }
    if (uri && std::strcmp(uri, "about:blank") == 0 && self->automation_ &&
        type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    // A link to one of the page's own files: the web view downloads it when
    // the link has a download name (the page saving a file). Any other such
    // navigation comes back as a response, refused below, so the view never
    // shows a data: or blob: page and a plain click saves nothing.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_page_file_navigation(view, action)) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    if (uri && is_external_link(uri) && webkit_navigation_action_is_user_gesture(action) &&
        !webkit_navigation_action_is_redirect(action))
      launch_uri(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  static const authority::FrameSources& frame_sources() {
    static const authority::FrameSources sources{config::kFrameOrigins, config::kAppOrigin};
    return sources;
  }

  static bool is_link_or_form(WebKitNavigationAction* action) {
    switch (webkit_navigation_action_get_navigation_type(action)) {
      case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
      case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
      case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
        return true;
      default:
        return false;
    }
  }

  // A frame source admitted when its navigation started: the main view never
  // shows it, a frame only as a PDF. Other responses keep the default.
  static gboolean decide_frame_response(WebKitResponsePolicyDecision* decision) {
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
    const char* mime = response ? webkit_uri_response_get_mime_type(response) : nullptr;
    if (!uri) return FALSE;
    // The main view never shows one of the page's own files: a link to one
    // without a download name ends here.
    if (webkit_response_policy_decision_is_main_frame_main_resource(decision) && is_page_file_url(uri, config::kAppOrigin)) {
      webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
      return TRUE;
    }
    switch (authority::frame_response(uri, webkit_response_policy_decision_is_main_frame_main_resource(decision),
                                      mime ? mime : "", frame_sources())) {
      case authority::FrameResponse::NotAFrameSource:
        return FALSE;
      case authority::FrameResponse::Show:
        webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
        return TRUE;
      case authority::FrameResponse::Refuse:
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        return TRUE;
    }
    return FALSE;
  }

  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    if (uri && is_external_link(uri) && webkit_navigation_action_is_user_gesture(action)) launch_uri(uri);
    return nullptr;  // no new windows
  }

  // The page draws its own context menu.
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
    return TRUE;
  }

  // A call the page sends as a script message while it unloads (its last
  // writes): it leaves the page at once and in order, where a fetch begun then
  // may be cancelled with the document. Checked like every call; never answered.
  static void on_unanswered_call(WebKitUserContentManager* content, WebKitJavascriptResult* result, gpointer self_ptr) {
    auto* self = static_cast<GtkWindowHost*>(self_ptr);
    auto* view = static_cast<WebKitWebView*>(g_object_get_data(G_OBJECT(content), "dw-view"));
    if (!view || !self->scheme_ctx_.router) return;
    char* text = jsc_value_to_json(webkit_javascript_result_get_js_value(result), 0);
    nlohmann::json message = text ? nlohmann::json::parse(text, nullptr, false) : nlohmann::json();
    g_free(text);
    if (!message.is_object()) return;
    auto field = [&](const char* name) {
      auto it = message.find(name);
      return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    ipc::Call call;
    call.command = field("command");
    if (!is_unanswered_call(call.command)) return;
    auto args = message.find("args");
    call.args = args != message.end() && args->is_object() ? *args : nlohmann::json::object();
    call.caller = caller_of_view(view, self->scheme_ctx_.app_origin);
    call.responder = std::make_shared<ipc::Responder>([](ipc::Reply) {});
    self->scheme_ctx_.router->route(std::move(call), field("key"));
  }

  // Closing the main window (its close button, the page or WebDriver asking,
  // an end signal) first lets the page end what it records and save it; the
  // window goes once the page has answered, or after kCloseWaitMs. The store's
  // writer then finishes every save asked for before the process ends.
  void begin_close() {
    if (!main_window_) {
      gtk_main_quit();
      return;
    }
    if (closing_) return;
    closing_ = true;
    close_cancel_ = g_cancellable_new();
    webkit_web_view_call_async_javascript_function(main_view_, kBeforeClose, -1, nullptr, nullptr, nullptr, close_cancel_,
                                                   on_page_ready_to_close, this);
    close_timer_ = g_timeout_add(kCloseWaitMs, on_close_wait_over, this);
  }

  void finish_close() {
    if (close_timer_) {
      g_source_remove(close_timer_);
      close_timer_ = 0;
    }
    if (close_cancel_) {
      g_cancellable_cancel(close_cancel_);
      g_clear_object(&close_cancel_);
    }
    if (window_memory_) window_memory_->save();
    if (main_window_) gtk_widget_destroy(main_window_);
  }

  static void on_page_ready_to_close(GObject* view, GAsyncResult* result, gpointer self_ptr) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value) g_object_unref(value);
    bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (error) g_error_free(error);
    if (!cancelled) static_cast<GtkWindowHost*>(self_ptr)->finish_close();
  }

  static gboolean on_close_wait_over(gpointer self_ptr) {
    auto* self = static_cast<GtkWindowHost*>(self_ptr);
    self->close_timer_ = 0;
    self->finish_close();
    return G_SOURCE_REMOVE;
  }

  static gboolean on_delete_event(GtkWidget* window, GdkEvent*, gpointer self_ptr) {
    auto* self = static_cast<GtkWindowHost*>(self_ptr);
    if (window != self->main_window_) return FALSE;
    self->begin_close();
    return TRUE;  // the window goes in finish_close
  }

  static void on_view_close(WebKitWebView* view, gpointer self_ptr) {
    auto* self = static_cast<GtkWindowHost*>(self_ptr);
    if (view == self->main_view_) self->begin_close();
  }

  static gboolean on_end_signal(gpointer self_ptr) {
    static_cast<GtkWindowHost*>(self_ptr)->begin_close();
    return G_SOURCE_CONTINUE;
  }

  static void on_window_destroy(GtkWidget* window, gpointer self_ptr) {
    auto* self = static_cast<GtkWindowHost*>(self_ptr);
    if (window == self->main_window_) {
      self->main_window_ = nullptr;
      self->main_view_ = nullptr;
      self->views_.clear();
      gtk_main_quit();
    }
  }

  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self_ptr) {
    auto* self = static_cast<GtkWindowHost*>(self_ptr);
    return self->main_view_;
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self_ptr) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(config::kProductName).c_str());
    auto v = SemanticVersion::parse(std::string(config::kVersion));
    webkit_application_info_set_version(info, static_cast<guint64>(v.major), static_cast<guint64>(v.minor),
                                        static_cast<guint64>(v.patch));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), self_ptr);
  }

  std::vector<std::string> argv_;
  std::string exe_path_;
  bool automation_ = false;
  bool closing_ = false;
  guint close_timer_ = 0;
  GCancellable* close_cancel_ = nullptr;
  int exit_code_ = 0;
  SchemeContext scheme_ctx_;
  WebKitWebContext* web_context_ = nullptr;
  GtkWidget* main_window_ = nullptr;
  WebKitWebView* main_view_ = nullptr;
  StartupLook look_;
  std::vector<WebKitWebView*> views_;
  std::unique_ptr<DesktopNotifications> notifications_;
  std::unique_ptr<WindowMemory> window_memory_;
};

}  // namespace

std::unique_ptr<WindowHost> make_host(int argc, char** argv, std::string& error) {
  // Without a GPU, layers asked for all the same are painted by WebKit's CPU
  // painter rather than its GPU one run on software GL, which costs each
  // scrolled frame of a page of cards about a third more. Set before the web
  // processes start, which take the environment; a value of the user's stays.
  if (!machine_has_gpu()) setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", 0);
  // The script engine's optimising tier waits five times as long before it
  // compiles a function. Starting the page runs much code a few hundred times
  // and never again (the first render of each view), and compiling all of it
  // kept about 9 MiB of the web process at Home; code that stays hot, a long
  // thread's parse and render, reaches the longer wait within its first
  // posts. Read by the web processes at their start; a value of the user's stays.
  for (const char* name : {"JSC_thresholdForOptimizeAfterWarmUp", "JSC_thresholdForOptimizeAfterLongWarmUp",
                           "JSC_thresholdForOptimizeSoon"})
    setenv(name, "5000", 0);
  if (!gtk_init_check(&argc, &argv)) {
    error = "cannot open a display";
    return nullptr;
  }
  return std::make_unique<GtkWindowHost>(argc, argv);
}

}  // namespace dw::gtk
