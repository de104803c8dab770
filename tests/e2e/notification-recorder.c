/* The end-to-end tests' desktop notification service: owns
 * org.freedesktop.Notifications on the session bus it is started on and
 * appends each notification it is sent to a file, one JSON object a line
 * ({"app", "icon", "summary", "body", "actions", "hints"}). Prints "ready" once it owns the name.
 *
 *   DBUS_SESSION_BUS_ADDRESS=... dw-notification-recorder notifications.jsonl
 */
#include <gio/gio.h>
#include <glib-unix.h>
#include <stdio.h>

/* GDBus checks incoming arguments against these signatures before it calls the handler, so record
   can unpack a Notify call with one fixed format string. The string there and the types here have
   to change together. */
static const char *kIntrospection =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
    "</interface></node>";

static const char *out_path;
/* Raised before each reply, so the first notification gets id 1. Zero is not a valid id in the
   notification protocol. */
static guint32 last_id;
/* Kept at file scope because the name and signal callbacks stop it. */
static GMainLoop *loop;

static void json_string(GString *out, const char *s) {
  g_string_append_c(out, '"');
  for (const unsigned char *p = (const unsigned char *)s; *p; ++p) {
    if (*p == '"' || *p == '\\') g_string_append_printf(out, "\\%c", *p);
    else if (*p < 0x20) g_string_append_printf(out, "\\u%04x", *p);
    else g_string_append_c(out, (char)*p);
  }
  g_string_append_c(out, '"');
}

static void record(GVariant *params) {
  const char *app, *icon, *summary, *body;
  guint32 replaces;
  gint32 timeout;
  GVariantIter *actions, *hints;
  /* The & strings point into params and are not freed here, while the two iterators are allocated
     and freed below. The replaced id and the timeout are unpacked only because the format must
     cover the whole tuple. */
  g_variant_get(params, "(&su&s&s&sasa{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints, &timeout);
  GString *line = g_string_new("{\"app\":");
  json_string(line, app);
  g_string_append(line, ",\"icon\":");
  json_string(line, icon);
  g_string_append(line, ",\"summary\":");
  json_string(line, summary);
  g_string_append(line, ",\"body\":");
  json_string(line, body);
  g_string_append(line, ",\"actions\":[");
  const char *action;
  /* Actions arrive as one flat list of strings and are written flat, in the order sent. */
  for (int i = 0; g_variant_iter_next(actions, "&s", &action); ++i) {
    if (i) g_string_append_c(line, ',');
    json_string(line, action);
  }
  g_string_append(line, "],\"hints\":[");
  const char *key;
  GVariant *value;
  /* Only the hint names are recorded. Each value comes with a reference of its own, which has to
     be dropped on every round. */
  for (int i = 0; g_variant_iter_next(hints, "{&sv}", &key, &value); ++i) {
    if (i) g_string_append_c(line, ',');
    json_string(line, key);
    g_variant_unref(value);
  }
  g_string_append(line, "]}\n");
  g_variant_iter_free(actions);
  g_variant_iter_free(hints);
  /* Opening and closing the file for each notification flushes the line at once, so a test can
     read it while the recorder still runs. */
  FILE *f = fopen(out_path, "a");
  if (f) {
    fputs(line->str, f);
    fclose(f);
  }
  g_string_free(line, TRUE);
}

static void on_call(GDBusConnection *conn, const char *sender, const char *path, const char *iface,
                    const char *method, GVariant *params, GDBusMethodInvocation *call, gpointer data) {
  (void)conn, (void)sender, (void)path, (void)iface, (void)data;
  if (g_strcmp0(method, "Notify") == 0) {
    /* The line is written before the reply goes out, so a caller that has its id can already look
       for the record. */
    record(params);
    g_dbus_method_invocation_return_value(call, g_variant_new("(u)", ++last_id));
  } else if (g_strcmp0(method, "GetCapabilities") == 0) {
    /* Without "body-markup" in this list, clients should send the body as plain text. */
    const char *caps[] = {"body", NULL};
    g_dbus_method_invocation_return_value(call, g_variant_new("(^as)", caps));
  } else if (g_strcmp0(method, "GetServerInformation") == 0) {
    g_dbus_method_invocation_return_value(call, g_variant_new("(ssss)", "dw-notification-recorder", "driftwell", "1", "1.2"));
  } else {
    /* CloseNotification is the one declared method left, and GDBus refuses undeclared ones before
       they get here. It has no output, so the reply is empty. */
    g_dbus_method_invocation_return_value(call, NULL);
  }
}

static void on_acquired(GDBusConnection *conn, const char *name, gpointer data) {
  (void)conn, (void)name, (void)data;
  printf("ready\n");
  /* Output to a pipe is buffered in blocks, so without the flush a waiting parent would not see
     the word. */
  fflush(stdout);
}

/* Also called when the name could not be taken at all: with DO_NOT_QUEUE, a name that already has
   an owner leads straight here. */
static void on_lost(GDBusConnection *conn, const char *name, gpointer data) {
  (void)conn, (void)data;
  fprintf(stderr, "dw-notification-recorder: could not own %s\n", name);
  g_main_loop_quit(loop);
}

/* GLib runs this from the main loop and not inside the signal handler itself, so calling into the
   loop is allowed. */
static gboolean on_signal(gpointer data) {
  (void)data;
  g_main_loop_quit(loop);
  return G_SOURCE_REMOVE;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: dw-notification-recorder <output file>\n");
    return 2;
  }
  out_path = argv[1];
  GError *error = NULL;
  GDBusConnection *conn = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
  if (!conn) {
    fprintf(stderr, "dw-notification-recorder: %s\n", error->message);
    return 1;
  }
  /* Ends the process when the bus goes away, so a recorder does not outlive its test session. */
  g_dbus_connection_set_exit_on_close(conn, TRUE);
  GDBusNodeInfo *info = g_dbus_node_info_new_for_xml(kIntrospection, NULL);
  static const GDBusInterfaceVTable vtable = {on_call, NULL, NULL, {0}};
  /* The object is registered before the name is requested, so a client that sees the name appear
     can call it straight away. */
  g_dbus_connection_register_object(conn, "/org/freedesktop/Notifications", info->interfaces[0], &vtable, NULL, NULL,
                                    NULL);
  loop = g_main_loop_new(NULL, FALSE);
  g_bus_own_name_on_connection(conn, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, on_acquired,
                               on_lost, NULL, NULL);
  g_unix_signal_add(SIGTERM, on_signal, NULL);
  g_unix_signal_add(SIGINT, on_signal, NULL);
  g_main_loop_run(loop);
  g_dbus_node_info_unref(info);
  g_object_unref(conn);
  return 0;
}
