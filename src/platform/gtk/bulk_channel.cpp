#include "platform/gtk/bulk_channel.h"

#include <gio/gunixfdlist.h>

#include <cstdio>
#include <memory>

#include "host/module_folder.h"

namespace dw::gtk {

namespace {

struct PendingRead {
  WebKitUserMessage* message;
  ipc::Reply reply;
};

GVariant* answer_params(std::uint64_t size, bool last, const std::string& error) {
  return g_variant_new("(tbs)", static_cast<guint64>(size), last ? TRUE : FALSE, error.c_str());
}

// On the main thread: the reply to one read, the piece's file attached.
void send_answer(WebKitUserMessage* message, ipc::Reply& reply) {
  WebKitUserMessage* answer = nullptr;
  if (reply.kind == ipc::Reply::Kind::Sealed && reply.sealed && reply.sealed->size > 0) {
    GUnixFDList* fds = g_unix_fd_list_new();
    GError* error = nullptr;
    if (g_unix_fd_list_append(fds, reply.sealed->fd.get(), &error) < 0) {  // duplicates the descriptor
      answer = webkit_user_message_new(kBulkReadMessage, answer_params(0, true, error->message));
      g_error_free(error);
    } else {
      answer = webkit_user_message_new_with_fd_list(kBulkReadMessage,
                                                    answer_params(reply.sealed->size, reply.last, ""), fds);
    }
    g_object_unref(fds);
  } else if (reply.kind == ipc::Reply::Kind::Error) {
    answer = webkit_user_message_new(kBulkReadMessage, answer_params(0, true, reply.error));
  } else if (reply.kind == ipc::Reply::Kind::Bytes && reply.bytes.empty()) {
    answer = webkit_user_message_new(kBulkReadMessage, answer_params(0, reply.last, ""));
  } else {
    answer = webkit_user_message_new(kBulkReadMessage, answer_params(0, true, "the answer is not a body piece"));
  }
  webkit_user_message_send_reply(message, answer);  // consumes the floating reply
}

bool on_our_page(WebKitWebView* view, const std::string& origin) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri && g_str_has_prefix(uri, (origin + "/").c_str());
}

gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer user_data) {
  auto* ctx = static_cast<SchemeContext*>(user_data);
  const char* name = webkit_user_message_get_name(message);
  GVariant* params = webkit_user_message_get_parameters(message);
  if (!name || std::string_view(name) != kBulkReadMessage || !params ||
      !g_variant_is_of_type(params, G_VARIANT_TYPE("(st)")))
    return FALSE;  // not ours: WebKit answers the sender that nobody handled it
  const char* key = nullptr;
  guint64 rid = 0;
  g_variant_get(params, "(&st)", &key, &rid);

  // The same checks as a call over the scheme: the main window's view, our
  // page on it, this run's key (the router compares it), the capability.
  ipc::Call call;
  call.command = "http|fetch_read_body";
  call.args = {{"rid", rid}};
  call.sealed_bodies = true;
  if (auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(view), "dw-window-label")))
    call.caller.window_label = label;
  if (auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(view), "dw-webview-label")))
    call.caller.webview_label = label;
  if (const char* page = webkit_web_view_get_uri(view)) call.caller.page_url = page;
  call.caller.local = on_our_page(view, ctx->app_origin) && call.caller.window_label == ctx->main_label;

  g_object_ref(message);
  call.responder = std::make_shared<ipc::Responder>([message](ipc::Reply reply) {
    auto* pending = new PendingRead{message, std::move(reply)};
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* p = static_cast<PendingRead*>(data);
          send_answer(p->message, p->reply);
          return G_SOURCE_REMOVE;
        },
        pending,
        [](gpointer data) {
          auto* p = static_cast<PendingRead*>(data);
          g_object_unref(p->message);
          delete p;
        });
  });
  ctx->router->route(std::move(call), key ? key : "");
  return TRUE;
}

}  // namespace

void prepare_bulk_extension(WebKitWebContext* context, const std::string& exe_path, const SchemeContext& ctx) {
  std::string exe_dir = exe_path.substr(0, exe_path.rfind('/'));
  std::string folder = exe_path.empty() ? std::string() : find_module_folder(exe_dir);
  std::string refusal = folder.empty() ? std::string("no ") + kModuleFolderBeside + " folder beside the executable"
                                       : module_folder_refusal(folder);
  if (!refusal.empty()) {
    std::fprintf(stderr, "driftwell: bodies travel over the ipc scheme (no bulk path): %s\n", refusal.c_str());
    return;
  }
  webkit_web_context_set_web_extensions_directory(context, folder.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new("(sss)", kBulkProtocol, ctx.app_origin.c_str(), ctx.router->run_key().c_str()));
}

void serve_bulk_reads(WebKitWebView* view, SchemeContext* ctx) {
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message), ctx);
}

}  // namespace dw::gtk
