/* The smallest WebKitGTK host that shows the same page: one window with a web
 * view, the page's files served from disk under the same scheme, and the same
 * key script. It exits at the page's first call on the ipc scheme, which is
 * what the start-up benchmark times.
 *
 * DW_BASELINE_CACHE_MODEL (document-viewer, document-browser or web-browser)
 * sets the web context's cache model, so a bench can give it the one our host
 * uses, and DW_BASELINE_COMPOSITING (on-demand, always or never) the web
 * view's hardware-acceleration policy; unset, each keeps WebKit's default. */
#include <gtk/gtk.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char* root_dir;

static void serve_file(WebKitURISchemeRequest* request, gpointer data) {
  (void)data;
  const char* path = webkit_uri_scheme_request_get_path(request);
  char* file = g_build_filename(root_dir, path && strcmp(path, "/") != 0 ? path : "index.html", NULL);
  gchar* contents = NULL;
  gsize len = 0;
  if (!g_file_get_contents(file, &contents, &len, NULL)) {
    g_free(file);
    file = g_build_filename(root_dir, "index.html", NULL);
    g_file_get_contents(file, &contents, &len, NULL);
  }
  const char* type = g_str_has_suffix(file, ".js") ? "text/javascript"
                     : g_str_has_suffix(file, ".css") ? "text/css"
                     : g_str_has_suffix(file, ".png") ? "image/png" : "text/html";
  GInputStream* stream = g_memory_input_stream_new_from_data(contents, (gssize)len, g_free);
  webkit_uri_scheme_request_finish(request, stream, (gint64)len, type);
  g_object_unref(stream);
  g_free(file);
}

static void on_ipc(WebKitURISchemeRequest* request, gpointer data) {
  (void)request; (void)data;
  _Exit(0);
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  root_dir = argv[1];
  gtk_init(&argc, &argv);
  WebKitWebContext* ctx = webkit_web_context_new();
  const char* model = getenv("DW_BASELINE_CACHE_MODEL");
  if (model && strcmp(model, "document-viewer") == 0)
    webkit_web_context_set_cache_model(ctx, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  else if (model && strcmp(model, "document-browser") == 0)
    webkit_web_context_set_cache_model(ctx, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  else if (model && strcmp(model, "web-browser") == 0)
    webkit_web_context_set_cache_model(ctx, WEBKIT_CACHE_MODEL_WEB_BROWSER);
  webkit_web_context_register_uri_scheme(ctx, "driftwell", serve_file, NULL, NULL);
  webkit_web_context_register_uri_scheme(ctx, "ipc", on_ipc, NULL, NULL);
  WebKitSecurityManager* sec = webkit_web_context_get_security_manager(ctx);
  webkit_security_manager_register_uri_scheme_as_secure(sec, "driftwell");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, "driftwell");
  webkit_security_manager_register_uri_scheme_as_secure(sec, "ipc");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, "ipc");
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const char* allow[] = {"driftwell://localhost/*", NULL};
  WebKitUserScript* script = webkit_user_script_new(
      "Object.defineProperty(window,'__DW_IPC_KEY__',{value:'0',writable:false,configurable:false});",
      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, NULL);
  webkit_user_content_manager_add_script(content, script);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx, "user-content-manager", content, NULL));
  const char* policy = getenv("DW_BASELINE_COMPOSITING");
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  if (policy && strcmp(policy, "on-demand") == 0)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND);
  else if (policy && strcmp(policy, "always") == 0)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  else if (policy && strcmp(policy, "never") == 0)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "driftwell://localhost/");
  gtk_main();
  return 1;
}
