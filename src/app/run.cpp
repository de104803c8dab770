#include "app/run.h"

#include <pthread.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "app/managed_state.h"
#include "app/startup.h"
#include "core/net/client.h"

namespace dw {

void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(101);
}

namespace {

// glibc gives each thread that allocates while the others hold theirs an
// arena of its own, up to eight per core, and keeps what each frees for it.
// The built-in proxy's and libcurl's threads each read whole answers (a
// catalog is some 400 KB) into theirs, and at Home those freed answers kept
// about 15 MiB of the process resident in a dozen arenas. Two serve this
// process's few busy threads: the main loop and one of the workers at a time.
// A value of the user's (MALLOC_ARENA_MAX) stays.
void limit_malloc_arenas() {
#if defined(__GLIBC__)
  if (!std::getenv("MALLOC_ARENA_MAX")) mallopt(M_ARENA_MAX, 2);
#endif
}

struct ContextJob {
  assets::EmbeddedAssetTable table;
  std::unique_ptr<AppContext> result;
  std::string error;
};

void* build_context_thread(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  try {
    job->result = std::make_unique<AppContext>(build_app_context(job->table));
  } catch (const std::exception& e) {
    job->error = e.what();
  } catch (...) {
    job->error = "unknown error";
  }
  return nullptr;
}
}  // namespace

AppContext build_context_on_thread(assets::EmbeddedAssetTable table) {
  ContextJob job{table, nullptr, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8u * 1024u * 1024u);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, build_context_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  pthread_setname_np(thread, "app-context");
  pthread_join(thread, nullptr);
  if (!job.result) {
    std::fprintf(stderr, "%s\n", job.error.c_str());
    fatal("the generated application context failed during its creation");
  }
  return std::move(*job.result);
}

int run(const WindowHostFactory& make_host) {
  try {
    // 0. libcurl's global set-up, before any thread starts.
    limit_malloc_arenas();
    if (auto error = net::global_init()) fatal(*error);
    // 1. The shell: the window host with its defaults (a fresh run key among them).
    std::string error;
    std::unique_ptr<WindowHost> host = make_host(error);
    if (!host) fatal("failed to start the window system: " + error);
    ManagedState state;

    // 2. The download state.
    register_download_state(state);

    // 3. The services, in their fixed order.
    ServiceList services = build_services(*host);

    // 4./5. The application command handler; the set-up hook does nothing.
    // 6. The context, on its own thread.
    AppContext context = build_context_on_thread(assets::embedded_assets());

    // 7. Run.
    ipc::Router router(context.authority, ipc::Router::make_run_key(), make_app_handler(state, *host, context.authority));
    for (auto& s : services) router.add_service(std::move(s));
    std::string open_error = host->open_windows(context, router);
    if (!open_error.empty()) fatal("the application failed while running: " + open_error);
    return host->run_loop();
  } catch (const std::exception& e) {
    fatal(e.what());
  }
}

}  // namespace dw
