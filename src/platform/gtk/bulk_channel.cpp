#include "platform/gtk/bulk_channel.h"

#include <gio/gunixfdlist.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/mapped_bodies.h"
#include "app/module_folder.h"
#include "dw_config.gen.h"
#include "core/ipc/call_body.h"
#include "core/ipc/folded_fetch.h"
#include "core/ipc/json_limits.h"

namespace dw::gtk {

namespace {

// What to do with the reply of one routed call, on the main thread.
using Then = std::function<void(ipc::Reply)>;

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

// A body answer's fields: the pieces' sizes, the bytes announced to follow,
// last and the error; the pieces' files are appended to `fds` in the same
// order. With `first_fd`, where the first of them went.
struct PieceFields {
  GVariant* sizes = nullptr;  // floating
  std::uint64_t rest = 0;
  bool last = true;
  std::string error;
};

PieceFields piece_fields(ipc::Reply& reply, GUnixFDList* fds) {
  PieceFields f;
  auto no_sizes = [] { return g_variant_new_array(G_VARIANT_TYPE_UINT64, nullptr, 0); };
  if (reply.kind == ipc::Reply::Kind::Sealed && reply.sealed) {
    GVariantBuilder sizes;
    g_variant_builder_init(&sizes, G_VARIANT_TYPE("at"));
    GError* error = nullptr;
    for (const auto& piece : *reply.sealed) {
      if (g_unix_fd_list_append(fds, piece.fd.get(), &error) < 0) break;  // duplicates the descriptor
      g_variant_builder_add(&sizes, "t", static_cast<guint64>(piece.size));
    }
    if (error) {
      g_variant_builder_clear(&sizes);
      f.sizes = no_sizes();
      f.error = error->message;
      g_error_free(error);
      return f;
    }
    f.sizes = g_variant_builder_end(&sizes);
    f.rest = reply.announced_rest;
    f.last = reply.last;
    return f;
  }
  f.sizes = no_sizes();
  if (reply.kind == ipc::Reply::Kind::Error) f.error = reply.error;
  else if (reply.kind == ipc::Reply::Kind::Bytes && reply.bytes.empty()) f.last = reply.last;
  else f.error = "the answer is not a body piece";
  return f;
}

// The answer to a read, or with `head` to a fetch: (head, resource id,) the
// pieces' sizes, the bytes announced to follow, last, error, and the pieces'
// files attached in the same order.
WebKitUserMessage* piece_answer(const char* name, const std::string* head, std::uint64_t rid, ipc::Reply& reply) {
  GUnixFDList* fds = g_unix_fd_list_new();
  PieceFields f = piece_fields(reply, fds);
  auto r = static_cast<guint64>(f.rest);
  gboolean l = f.last ? TRUE : FALSE;
  GVariant* params = head ? g_variant_new("(st@attbs)", head->c_str(), static_cast<guint64>(rid), f.sizes, r, l, f.error.c_str())
                          : g_variant_new("(@attbs)", f.sizes, r, l, f.error.c_str());
  WebKitUserMessage* answer = g_unix_fd_list_get_length(fds) > 0 ? webkit_user_message_new_with_fd_list(name, params, fds)
                                                                 : webkit_user_message_new(name, params);
  g_object_unref(fds);
  return answer;
}

void read_body(WebKitWebView* view, WebKitUserMessage* message, GVariant* params, const SchemeContext& ctx) {
  const char* key = nullptr;
  guint64 rid = 0;
  g_variant_get(params, "(&st)", &key, &rid);
  g_object_ref(message);
  route(ctx, caller_of(view, ctx), key, "http|fetch_read_body", {{"rid", rid}},
        [message](ipc::Reply reply) {
          webkit_user_message_send_reply(message, piece_answer(kBulkReadMessage, nullptr, 0, reply));
          g_object_unref(message);
        },
        true);
}

// The requests of the bulk path, single and batched (main thread only).
ipc::FoldedFetches& folded(const SchemeContext& ctx) {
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

// A fetch in one message, answered in the reply with its head and first piece.
void start_fetch(WebKitWebView* view, WebKitUserMessage* message, GVariant* params, const SchemeContext& ctx) {
  const char* key = nullptr;
  const char* request = nullptr;
  guint64 tag = 0;
  g_variant_get(params, "(&st&s)", &key, &tag, &request);
  g_object_ref(message);
  folded(ctx).start(caller_of(view, ctx), key, {tag, request},
                    [message](std::uint64_t, const std::string& head, std::uint64_t rid, ipc::Reply reply) {
                      webkit_user_message_send_reply(message, piece_answer(kBulkFetchMessage, &head, rid, reply));
                      g_object_unref(message);
                    });
}

// The answers of batched requests not yet pushed to the page: every answer
// that is there within one turn of the main loop goes in one message.
struct Outbox {
  WebKitWebView* view = nullptr;
  const SchemeContext* ctx = nullptr;
  GUnixFDList* fds = nullptr;
  GVariantBuilder answers;
  std::size_t count = 0;
  guint flush = 0;
};

Outbox& outbox_of(WebKitWebView* view, const SchemeContext& ctx) {
  auto* box = static_cast<Outbox*>(g_object_get_data(G_OBJECT(view), "dw-bulk-outbox"));
  if (box) return *box;
  box = new Outbox;
  box->view = view;
  box->ctx = &ctx;
  g_object_set_data_full(G_OBJECT(view), "dw-bulk-outbox", box, [](gpointer data) {
    auto* b = static_cast<Outbox*>(data);
    if (b->flush) g_source_remove(b->flush);
    if (b->count) g_variant_builder_clear(&b->answers);
    if (b->fds) g_object_unref(b->fds);
    delete b;
  });
  return *box;
}

gboolean flush_outbox(gpointer data) {
  auto& box = *static_cast<Outbox*>(data);
  box.flush = 0;
  GVariant* answers = g_variant_builder_end(&box.answers);
  GUnixFDList* fds = box.fds;
  box.fds = nullptr;
  box.count = 0;
  if (!on_our_page(box.view, box.ctx->app_origin)) {
    // The page that asked is gone: the page shown now gets no files, only
    // the end of each request (their bodies go when left idle).
    GVariantBuilder refused;
    g_variant_builder_init(&refused, G_VARIANT_TYPE("a(tsttattbs)"));
    GVariantIter iter;
    g_variant_iter_init(&iter, answers);
    guint64 tag = 0, rid = 0;
    while (g_variant_iter_next(&iter, "(t&stt@attb&s)", &tag, nullptr, &rid, nullptr, nullptr, nullptr, nullptr, nullptr))
      g_variant_builder_add(&refused, "(tstt@attbs)", tag, "", rid, guint64{0},
                            g_variant_new_array(G_VARIANT_TYPE_UINT64, nullptr, 0), guint64{0}, TRUE,
                            "the request belongs to another page");
    g_variant_unref(g_variant_ref_sink(answers));
    g_object_unref(fds);
    answers = g_variant_builder_end(&refused);
    fds = g_unix_fd_list_new();
  }
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(kBulkAnswersMessage, g_variant_new("(@a(tsttattbs))", answers), fds);
  g_object_unref(fds);
  webkit_web_view_send_message_to_page(box.view, message, nullptr, nullptr, nullptr);
  return G_SOURCE_REMOVE;
}

void push_answer(Outbox& box, std::uint64_t tag, const std::string& head, std::uint64_t rid, ipc::Reply& reply) {
  if (box.count == 0) {
    g_variant_builder_init(&box.answers, G_VARIANT_TYPE("a(tsttattbs)"));
    box.fds = g_unix_fd_list_new();
  }
  auto first_fd = static_cast<guint64>(g_unix_fd_list_get_length(box.fds));
  PieceFields f = piece_fields(reply, box.fds);
  g_variant_builder_add(&box.answers, "(tstt@attbs)", static_cast<guint64>(tag), head.c_str(), static_cast<guint64>(rid),
                        first_fd, f.sizes, static_cast<guint64>(f.rest), f.last ? TRUE : FALSE, f.error.c_str());
  box.count++;
  // After every answer already due in this turn of the main loop.
  if (!box.flush) box.flush = g_idle_add_full(G_PRIORITY_DEFAULT + 1, flush_outbox, &box, nullptr);
}

// Several fetches in one message: each started as a single one (with every
// check of its own); the reply is empty, or the refusal of the whole batch.
void start_fetch_many(WebKitWebView* view, WebKitUserMessage* message, GVariant* params, const SchemeContext& ctx) {
  const char* key = nullptr;
  GVariant* tags = nullptr;
  GVariant* texts = nullptr;
  g_variant_get(params, "(&s@at@as)", &key, &tags, &texts);
  std::optional<std::string> refusal;
  gsize count = 0;
  const auto* tag_of = static_cast<const guint64*>(g_variant_get_fixed_array(tags, &count, sizeof(guint64)));
  if (count != g_variant_n_children(texts)) {
    refusal = "a batch needs one tag for each request";
  } else {
    std::vector<ipc::FoldedFetches::Request> requests(count);
    for (gsize i = 0; i < count; i++) {
      const char* text = nullptr;
      g_variant_get_child(texts, i, "&s", &text);
      requests[i].tag = tag_of[i];
      requests[i].text = text;
    }
    Outbox* box = &outbox_of(view, ctx);
    refusal = folded(ctx).start_batch(caller_of(view, ctx), key, std::move(requests),
                                      [box](std::uint64_t tag, const std::string& head, std::uint64_t rid, ipc::Reply reply) {
                                        push_answer(*box, tag, head, rid, reply);
                                      });
  }
  g_variant_unref(tags);
  g_variant_unref(texts);
  webkit_user_message_send_reply(message, webkit_user_message_new(kBulkFetchManyMessage, g_variant_new("(s)", refusal ? refusal->c_str() : "")));
}

void cancel_fetch(WebKitWebView* view, WebKitUserMessage* message, GVariant* params, const SchemeContext& ctx) {
  const char* key = nullptr;
  guint64 tag = 0;
  g_variant_get(params, "(&st)", &key, &tag);
  folded(ctx).cancel(caller_of(view, ctx), key, tag);
  webkit_user_message_send_reply(message, webkit_user_message_new(kBulkCancelMessage, nullptr));
}

gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer user_data) {
  const auto& ctx = *static_cast<const SchemeContext*>(user_data);
  const char* name = webkit_user_message_get_name(message);
  GVariant* params = webkit_user_message_get_parameters(message);
  if (!name || !params) return FALSE;  // not ours: WebKit answers the sender that nobody handled it
  std::string_view n(name);
  if (n == kBulkReadMessage && g_variant_is_of_type(params, G_VARIANT_TYPE("(st)"))) {
    read_body(view, message, params, ctx);
  } else if (n == kBulkFetchMessage && g_variant_is_of_type(params, G_VARIANT_TYPE("(sts)"))) {
    start_fetch(view, message, params, ctx);
  } else if (n == kBulkFetchManyMessage && g_variant_is_of_type(params, G_VARIANT_TYPE("(satas)"))) {
    start_fetch_many(view, message, params, ctx);
  } else if (n == kBulkCancelMessage && g_variant_is_of_type(params, G_VARIANT_TYPE("(st)"))) {
    cancel_fetch(view, message, params, ctx);
  } else {
    return FALSE;
  }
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
#ifdef DW_NO_MAPPED_BODIES
  constexpr bool built_with_mapping = false;
#else
  constexpr bool built_with_mapping = true;
#endif
  MappedBodiesChoice mapping = choose_mapped_bodies(
      built_with_mapping, g_getenv("DW_MAPPED_BODIES"),
      {webkit_get_major_version(), webkit_get_minor_version(), webkit_get_micro_version()});
  if (!mapping.on) std::fprintf(stderr, "driftwell: bodies are copied, not mapped: %s\n", mapping.why_off.c_str());
  webkit_web_context_set_web_extensions_directory(context, folder.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new("(sssbst)", kBulkProtocol, ctx.app_origin.c_str(), ctx.router->run_key().c_str(),
                             mapping.on ? TRUE : FALSE, std::string(config::kIpcScheme).c_str(),
                             static_cast<guint64>(ipc::kMaxCallBodyBytes)));
}

void serve_bulk_reads(WebKitWebView* view, SchemeContext* ctx) {
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message), ctx);
}

}  // namespace dw::gtk
