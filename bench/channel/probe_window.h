/* What the channel's probes share: a page text with its round count filled
 * in, the handler of the page's "done" message (prints its result and ends),
 * and the window showing probe://localhost/, which ends the probe when its
 * web process ends or no result comes in time. */
#pragma once

#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

/* The page with its "ROUNDS" replaced by the count. */
static inline GString *probe_page_text(const char *page, int rounds) {
  const char *at = strstr(page, "ROUNDS");
  GString *s = g_string_new_len(page, at - page);
  g_string_append_printf(s, "%d%s", rounds, at + 6);
  return s;
}

static inline void probe_on_done(WebKitUserContentManager *m, WebKitJavascriptResult *result, gpointer d) {
  (void)m; (void)d;
  char *text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  printf("%s\n", text);
  g_free(text);
  gtk_main_quit();
}

static inline void probe_on_crash(WebKitWebView *v, WebKitWebProcessTerminationReason reason, gpointer d) {
  (void)v; (void)d;
  fprintf(stderr, "web process ended (%d)\n", (int)reason);
  exit(1);
}

static inline gboolean probe_give_up(gpointer d) {
  (void)d;
  fprintf(stderr, "no result\n");
  exit(1);
}

/* Registers the page's "done" message, shows the view and loads the page;
 * gives up after `seconds`. */
static inline WebKitWebView *probe_show(WebKitWebContext *context, WebKitUserContentManager *content, guint seconds) {
  webkit_user_content_manager_register_script_message_handler(content, "done");
  g_signal_connect(content, "script-message-received::done", G_CALLBACK(probe_on_done), NULL);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget *view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, NULL));
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(probe_on_crash), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "probe://localhost/");
  g_timeout_add_seconds(seconds, probe_give_up, NULL);
  return WEBKIT_WEB_VIEW(view);
}
