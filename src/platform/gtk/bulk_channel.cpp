/*
 * Serves the web process extension's messages on the GTK main thread. on_user_message checks a
 * message's name and parameter type and passes it to a handler; reads then go through the router
 * as ordinary calls, while fetches and cancels go through one shared FoldedFetches. Answers arrive
 * later, so each handler that waits holds a reference on its message until piece_answer has built
 * the reply and it is sent. The SchemeContext is shared by all of these steps.
 */
#include "platform/gtk/bulk_channel.h"

#include <gio/gunixfdlist.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "app/mapped_bodies.h"
#include "app/module_folder.h"
#include "dw_config.gen.h"
#include "core/ipc/folded_fetch.h"
#include "core/ipc/json_limits.h"

namespace dw::gtk {

namespace {

// What to do with the reply of one routed call, on the main thread.
using Then = std::function<void(ipc::Reply)>;

// Makes a responder that may be answered from another thread although `then` touches WebKit
// objects. `then` and the reply move into a heap Pending, which the main loop runs once and the
// destroy callback deletes. Because `then` is moved out, the responder is good for one reply. When
// the answering thread already owns the main context, GLib runs `then` at once, before the
// responder returns.
std::shared_ptr<ipc::Responder> on_main_thread(Then then) {
  return std::make_shared<ipc::Responder>([then = std::move(then)](ipc::Reply reply) mutable {
    struct Pending {
      Then then;
      ipc::Reply reply;
    };
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* p = static_cast<Pending*>(data);
          p->then(std::move(p->reply));
          return G_SOURCE_REMOVE;
        },
        new Pending{std::move(then), std::move(reply)}, [](gpointer data) { delete static_cast<Pending*>(data); });
  });
}

// The slash added to the origin keeps a longer host with the same beginning from matching. A view
// that has loaded nothing has no URI and fails.
bool on_our_page(WebKitWebView* view, const std::string& origin) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri && g_str_has_prefix(uri, (origin + "/").c_str());
}

// The same sender checks as a call over the scheme: the main window's view
// and our page on it (the router then compares the key and the capability).
ipc::CallerInfo caller_of(WebKitWebView* view, const SchemeContext& ctx) {
  ipc::CallerInfo caller = caller_of_view(view, ctx.app_origin);
  caller.local = on_our_page(view, ctx.app_origin) && caller.window_label == ctx.main_label;
  return caller;
}

// Sends one command through the router with the caller's identity and key; `then` gets the reply
// on the main thread. `sealed` sets the call's sealed_bodies, which read_body needs since
// piece_answer passes body bytes on only as descriptors.
void route(const SchemeContext& ctx, const ipc::CallerInfo& caller, const std::string& key, const char* command,
           nlohmann::json args, Then then, bool sealed = false) {
  ipc::Call call;
  call.command = command;
  call.args = std::move(args);
  call.caller = caller;
  call.sealed_bodies = sealed;
  call.responder = on_main_thread(std::move(then));
  ctx.router->route(std::move(call), key);
}

// The answer to a read, or with `head` to a fetch: (head, resource id,) the
// pieces' sizes, the bytes announced to follow, last, error, and the pieces'
// files attached in the same order.
WebKitUserMessage* piece_answer(const char* name, const std::string* head, std::uint64_t rid, ipc::Reply& reply) {
  // Builds the parameter tuple; a non-null head selects the longer fetch form, and `rid` is used
  // only there. The values go through C varargs, so each must have exactly the type its format
  // letter names, hence the gboolean and guint64 conversions. "@at" takes over a finished array,
  // and null stands for an empty one.
  auto params = [head, rid](GVariant* sizes, std::uint64_t rest, bool last, const std::string& error) {
    gboolean l = last ? TRUE : FALSE;
    auto r = static_cast<guint64>(rest);
    if (!sizes) sizes = g_variant_new_array(G_VARIANT_TYPE_UINT64, nullptr, 0);
    return head ? g_variant_new("(st@attbs)", head->c_str(), static_cast<guint64>(rid), sizes, r, l, error.c_str())
                : g_variant_new("(@attbs)", sizes, r, l, error.c_str());
  };
  // No pieces means no descriptors to attach, but the announced rest and the last flag still have
  // to reach the reader.
  if (reply.kind == ipc::Reply::Kind::Sealed && reply.sealed && reply.sealed->empty())
    return webkit_user_message_new(name, params(nullptr, reply.announced_rest, reply.last, ""));
  if (reply.kind == ipc::Reply::Kind::Sealed && reply.sealed) {
    GUnixFDList* fds = g_unix_fd_list_new();
    GVariantBuilder sizes;
    g_variant_builder_init(&sizes, G_VARIANT_TYPE("at"));
    GError* error = nullptr;
    for (const auto& piece : *reply.sealed) {
      // Stops at the first failure with `error` set; the whole answer then becomes an error, so
      // sizes and descriptors never differ in number.
      if (g_unix_fd_list_append(fds, piece.fd.get(), &error) < 0) break;  // duplicates the descriptor
      g_variant_builder_add(&sizes, "t", static_cast<guint64>(piece.size));
    }
    WebKitUserMessage* answer = nullptr;
    if (error) {
      // The builder was not ended on this path, so its contents must be released here; on the
      // other path g_variant_builder_end hands them over.
      g_variant_builder_clear(&sizes);
      answer = webkit_user_message_new(name, params(nullptr, 0, true, error->message));
      g_error_free(error);
    } else {
      answer = webkit_user_message_new_with_fd_list(
          name, params(g_variant_builder_end(&sizes), reply.announced_rest, reply.last, ""), fds);
    }
    // Drops only our reference; the message holds its own on the list.
    g_object_unref(fds);
    return answer;
  }
  // Errors are marked last with nothing announced to follow.
  if (reply.kind == ipc::Reply::Kind::Error) return webkit_user_message_new(name, params(nullptr, 0, true, reply.error));
  // Plain bytes are accepted only when empty, for example as the end of a body; a reply with
  // content in this form falls through to the error below.
  if (reply.kind == ipc::Reply::Kind::Bytes && reply.bytes.empty())
    return webkit_user_message_new(name, params(nullptr, 0, reply.last, ""));
  return webkit_user_message_new(name, params(nullptr, 0, true, "the answer is not a body piece"));
}

void read_body(WebKitWebView* view, WebKitUserMessage* message, GVariant* params, const SchemeContext& ctx) {
  const char* key = nullptr;
  guint64 rid = 0;
  g_variant_get(params, "(&st)", &key, &rid);
  // The reply comes after the signal handler has returned, so the message is kept alive until the
  // callback has answered it. `key` merely points into `params`, which is fine because route takes
  // it as a string before returning.
  g_object_ref(message);
  route(ctx, caller_of(view, ctx), key, "http|fetch_read_body", {{"rid", rid}},
        [message](ipc::Reply reply) {
          webkit_user_message_send_reply(message, piece_answer(kBulkReadMessage, nullptr, 0, reply));
          g_object_unref(message);
        },
        true);
}

// The fetches in one message (main thread only): http|fetch, then
// http|fetch_send with the body in memory files, then the first read, each
// routed as a call of its own with every check that call has
// (core/ipc/folded_fetch.h); the answer carries the head and that piece.
ipc::FoldedFetches& folded(const SchemeContext& ctx) {
  // Built on the first call with that context's router; later calls get the same object whatever
  // context they pass. The second argument is how it gets tasks onto the main thread, each boxed
  // on the heap and deleted after its run.
  static ipc::FoldedFetches fetches(*ctx.router, [](std::function<void()> task) {
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(task)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  });
  return fetches;
}

void start_fetch(WebKitWebView* view, WebKitUserMessage* message, GVariant* params, const SchemeContext& ctx) {
  const char* key = nullptr;
  const char* request = nullptr;
  guint64 tag = 0;
  g_variant_get(params, "(&st&s)", &key, &tag, &request);
  g_object_ref(message);
  // The sender's tag goes along with the request, so that a later cancel message can name this
  // fetch. The reference taken above is released once the head and first piece are sent.
  folded(ctx).start(caller_of(view, ctx), key, {tag, request},
                    [message](std::uint64_t, const std::string& head, std::uint64_t rid, ipc::Reply reply) {
                      webkit_user_message_send_reply(message, piece_answer(kBulkFetchMessage, &head, rid, reply));
                      g_object_unref(message);
                    });
}

// Drops a pending fetch by its tag (FoldedFetches::cancel has the rules).
void cancel_fetch(WebKitWebView* view, WebKitUserMessage* message, GVariant* params, const SchemeContext& ctx) {
  const char* key = nullptr;
  guint64 tag = 0;
  g_variant_get(params, "(&st)", &key, &tag);
  folded(ctx).cancel(caller_of(view, ctx), key, tag);
  // The cancel message gets an empty answer of its own at once, whether or not the tag matched a
  // fetch.
  webkit_user_message_send_reply(message, webkit_user_message_new(kBulkCancelMessage, nullptr));
}

gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer user_data) {
  const auto& ctx = *static_cast<const SchemeContext*>(user_data);
  const char* name = webkit_user_message_get_name(message);
  GVariant* params = webkit_user_message_get_parameters(message);
  if (!name || !params) return FALSE;  // not ours: WebKit answers the sender that nobody handled it
  std::string_view n(name);
  // The type is checked before the handler runs because g_variant_get requires a value that fits
  // its format string. A known name with other parameters is left unhandled.
  if (n == kBulkReadMessage && g_variant_is_of_type(params, G_VARIANT_TYPE("(st)"))) {
    read_body(view, message, params, ctx);
  } else if (n == kBulkFetchMessage && g_variant_is_of_type(params, G_VARIANT_TYPE("(sts)"))) {
    start_fetch(view, message, params, ctx);
  } else if (n == kBulkCancelMessage && g_variant_is_of_type(params, G_VARIANT_TYPE("(st)"))) {
    cancel_fetch(view, message, params, ctx);
  } else {
    return FALSE;
  }
  return TRUE;
}

}  // namespace

void prepare_bulk_extension(WebKitWebContext* context, const std::string& exe_path, const SchemeContext& ctx) {
  // Cuts the file name off: "/opt/app/run" gives "/opt/app". An empty path skips the folder search
  // and ends in the refusal below.
  std::string exe_dir = exe_path.substr(0, exe_path.rfind('/'));
  std::string folder = exe_path.empty() ? std::string() : find_module_folder(exe_dir);
  std::string refusal = folder.empty() ? std::string("no ") + kModuleFolderBeside + " folder beside the executable"
                                       : module_folder_refusal(folder);
  // Returning here leaves the context without an extension directory, so the page falls back to
  // the ipc scheme.
  if (!refusal.empty()) {
    std::fprintf(stderr, "driftwell: bodies travel over the ipc scheme (no bulk path): %s\n", refusal.c_str());
    return;
  }
#ifdef DW_NO_MAPPED_BODIES
  constexpr bool built_with_mapping = false;
#else
  constexpr bool built_with_mapping = true;
#endif
  // Build option, environment variable and the WebKit version found at run time decide together.
  // The result changes just one flag in the start-up data; the extension is loaded either way.
  MappedBodiesChoice mapping = choose_mapped_bodies(
      built_with_mapping, g_getenv("DW_MAPPED_BODIES"),
      {webkit_get_major_version(), webkit_get_minor_version(), webkit_get_micro_version()});
  if (!mapping.on) std::fprintf(stderr, "driftwell: bodies are copied, not mapped: %s\n", mapping.why_off.c_str());
  webkit_web_context_set_web_extensions_directory(context, folder.c_str());
  // The extension has to unpack this tuple in the same order: protocol, origin, run key, mapping
  // flag, ipc scheme, largest call body in bytes. g_variant_new copies the strings, so the
  // temporary scheme string may go afterwards.
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new("(sssbst)", kBulkProtocol, ctx.app_origin.c_str(), ctx.router->run_key().c_str(),
                             mapping.on ? TRUE : FALSE, std::string(config::kIpcScheme).c_str(),
                             static_cast<guint64>(ipc::kMaxCallBodyBytes)));
}

// The signal keeps the bare pointer, so `ctx` must outlive the view.
void serve_bulk_reads(WebKitWebView* view, SchemeContext* ctx) {
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message), ctx);
}

}  // namespace dw::gtk
