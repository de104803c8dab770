// The router: the sender check on every call, the capability for service
// commands, the application handler for bare names, and the answers for
// commands nobody serves.
#include <gtest/gtest.h>

#include <set>

#include "ipc/call_probe.h"
#include "core/ipc/args.h"
#include "core/ipc/call_args.h"
#include "core/ipc/router.h"
#include "core/services/fs_service.h"

namespace dw::test {
namespace {

using nlohmann::json;

// A service that answers every command it knows with its own name.
class EchoService : public ipc::Service {
 public:
  // The name is the part before the bar in a full command, and the set holds the parts after it:
  // "store" with "get" serves "store|get".
  EchoService(std::string name, std::set<std::string> commands) : name_(std::move(name)), commands_(std::move(commands)) {}
  std::string_view name() const override { return name_; }
  bool handle(std::string_view command, ipc::Call& call) override {
    // This has to come before any answer: false makes the router report the command as not found,
    // through the same responder.
    if (!commands_.count(std::string(command))) return false;
    // A missing or wrongly typed "text" throws here, before anything is resolved, so the router
    // can still turn the exception into the call's answer.
    if (command == "strict") ipc::Args(call, command).required_string("text");
    // The router fills in the grants before it calls the service; the count is kept so that a test
    // can check they arrived.
    seen_grants = call.grants.size();
    call.responder->resolve(name_ + ":" + std::string(command));
    return true;
  }
  std::size_t seen_grants = 0;

 private:
  std::string name_;
  std::set<std::string> commands_;
};

// The grant names only the window it applies to, so a call from a window labelled "other" does not
// match it.
authority::CommandGrant main_grant() {
  authority::CommandGrant g;
  g.window_patterns = {"main"};
  return g;
}

class ipc_router : public ::testing::Test {
 protected:
  // The set-up covers the ways a command can end: granted and served, granted but unknown to its
  // service, granted without a service, and served by the application handler with no grant at
  // all.
  ipc_router() {
    authority_.allow("store|get", {main_grant()});
    authority_.allow("store|strict", {main_grant()});
    authority_.allow("store|keys", {main_grant()});  // granted, but the service has no such command
    authority_.allow("menu|append", {main_grant()});  // granted, and no such service
    authority_.allow("fs|scope-app-index", {main_grant()});
    router_ = std::make_unique<ipc::Router>(authority_, "k3y", [this](ipc::Call& call) {
      // The handler sees the whole command and compares it exactly, so different case or a
      // trailing space makes it an unknown name.
      if (call.command != "downloads_start") return false;
      app_calls_++;
      call.responder->resolve("started");
      return true;
    });
    auto store = std::make_unique<EchoService>("store", std::set<std::string>{"get", "strict"});
    // The pointer is taken before the move, which leaves the unique_ptr empty. The router owns the
    // service from then on, so store_ is valid only as long as router_ lives.
    store_ = store.get();
    router_->add_service(std::move(store));
    router_->add_service(std::make_unique<services::FsService>());
  }

  ipc::Reply route(std::string command, ipc::CallerInfo caller = main_page(), std::string key = "k3y",
                   json args = json::object()) {
    Probe p = make_probe(std::move(command), std::move(args), std::nullopt, std::move(caller));
    router_->route(p.call, key);
    return p.wait();
  }

  // Declared before the router, which is built on it, and so destroyed after it.
  authority::CommandAuthority authority_;
  std::unique_ptr<ipc::Router> router_;
  EchoService* store_ = nullptr;
  int app_calls_ = 0;
};

TEST_F(ipc_router, RefusesEveryCallFromAnotherSenderWithTheAclText) {
  // This caller has the right window label but a foreign page, while the next has the right page
  // in the wrong window, so neither the label nor the address is enough alone.
  ipc::CallerInfo remote{"main", "main", "https://example.com/", false};
  ipc::CallerInfo other_window{"other", "other", "driftwell://localhost/", true};
  struct Case {
    const char* what;
    std::string command;
    ipc::CallerInfo caller;
    std::string key;
  } cases[] = {
      {"remote page, service command", "store|get", remote, "k3y"},
      {"remote page, application command", "downloads_start", remote, "k3y"},
      {"window other, service command", "store|get", other_window, "k3y"},
      {"window other, application command", "downloads_start", other_window, "k3y"},
      {"wrong key", "store|get", main_page(), "k3x"},
      {"wrong key, application command", "downloads_start", main_page(), "nope"},
      {"no key", "store|get", main_page(), ""},
      {"longer key", "store|get", main_page(), "k3y0"},
  };
  for (const auto& c : cases) {
    ipc::Reply r = route(c.command, c.caller, c.key);
    EXPECT_EQ(error_of(r), "Command " + c.command + " not allowed by ACL") << c.what;
  }
  // The refusal text alone would not show that the handler stayed idle; the count proves that the
  // sender check comes before it.
  EXPECT_EQ(app_calls_, 0);
}

TEST_F(ipc_router, GrantedCommandReachesItsServiceWithItsGrants) {
  ipc::Reply r = route("store|get");
  ASSERT_EQ(r.kind, ipc::Reply::Kind::Json) << r.error;
  EXPECT_EQ(r.json, "store:get");
  EXPECT_EQ(store_->seen_grants, 1u);
}

TEST_F(ipc_router, UngrantedServiceCommandIsRefusedWithTheAclText) {
  // The last two names have an empty command and an unknown service, yet get the ACL text rather
  // than "not found": the capability is consulted before any service is looked up.
  for (std::string name : {"store|set", "fs|write_file", "sql|execute", "window|close", "clipboard-manager|read_text",
                           "store|", "nosuch|thing"})
    EXPECT_EQ(error_of(route(name)), "Command " + name + " not allowed by ACL") << name;
}

TEST_F(ipc_router, ApplicationCommandsReachTheHandlerWithoutTheCapability) {
  ipc::Reply r = route("downloads_start");
  ASSERT_EQ(r.kind, ipc::Reply::Kind::Json) << r.error;
  EXPECT_EQ(r.json, "started");
  EXPECT_EQ(app_calls_, 1);
}

TEST_F(ipc_router, UnknownBareNamesAreNotFound) {
  // "|get" has nothing before its bar and is treated as a bare name, so it skips the capability
  // and ends as "not found", unlike "store|" above.
  for (std::string name : {"downloads_star", "Downloads_start", "downloads_start ", "downloads_startx", "", "|get"})
    EXPECT_EQ(error_of(route(name)), "Command " + name + " not found") << "[" << name << "]";
}

TEST_F(ipc_router, GrantedCommandThatNoServiceServesIsNotFound) {
  // Three different causes give one answer: the service declines the command, no service has that
  // name, and the file service is registered but does not serve this command.
  for (std::string name : {"store|keys", "menu|append", "fs|scope-app-index"})
    EXPECT_EQ(error_of(route(name)), "Command " + name + " not found") << name;
}

TEST_F(ipc_router, ArgumentErrorOfAServiceIsTheAnswer) {
  EXPECT_EQ(error_of(route("store|strict", main_page(), "k3y", json{{"text", 5}})),
            "invalid args `text` for command `strict`: invalid type: integer `5`, expected a string");
}

TEST_F(ipc_router, ArgumentsThatAreNoJsonObjectAreRefusedAsSuchBeforeAnyCommandRuns) {
  struct Case {
    const char* body;
    const char* reason_start;
  } cases[] = {
      {"{\"url\": \"http://h/a\", \"destPath\": ", "parse error at line 1, column "},
      {"{url: 1}", "parse error at line 1, column 2: syntax error while parsing object key"},
      {"not json", "parse error at line 1, column "},
      {"[1, 2]", "expected an object of named arguments, found a list"},
      {"\"text\"", "expected an object of named arguments, found a string"},
      {"null", "expected an object of named arguments, found null"},
  };
  for (const auto& c : cases) {
    for (std::string command : {"downloads_start", "store|strict"}) {
      Probe p = make_probe(command);
      // This replaces the probe's default arguments. A body that cannot be used does not throw
      // here; the reason is kept in the call, and the router answers with it.
      ipc::read_call_arguments(c.body, p.call);
      router_->route(p.call, "k3y");
      // Messages about arguments name a service command without its service, so "store|strict"
      // appears as "strict".
      const std::string shown = command == "downloads_start" ? command : "strict";
      const std::string error = error_of(p.wait());
      // Only the start is compared, which leaves the parser's further wording open. It also shows
      // that the service did not run first, since its own complaint would begin with "invalid
      // args".
      EXPECT_TRUE(error.starts_with("invalid JSON arguments for command `" + shown + "`: " + c.reason_start))
          << c.body << " -> " << error;
    }
  }
  EXPECT_EQ(app_calls_, 0);
  // An empty body is an empty object; a good one passes through.
  for (const char* body : {"", "{\"text\": \"x\"}"}) {
    Probe p = make_probe("store|get");
    ipc::read_call_arguments(body, p.call);
    EXPECT_TRUE(p.call.args.is_object());
    router_->route(p.call, "k3y");
    EXPECT_EQ(p.wait().json, "store:get") << body;
  }
}

TEST_F(ipc_router, RealCapabilityAdmitsThePagesCommandsAndRefusesTheRest) {
  // With the configured capability and no handler, "not found" means that a name passed the check
  // and merely met no service, while the ACL text means it was stopped. The fixture's own router
  // takes no part.
  auto real = authority::CommandAuthority::from_config();
  ipc::Router router(real, "k", nullptr);
  auto route_real = [&](std::string name) {
    Probe p = make_probe(name);
    router.route(p.call, "k");
    return error_of(p.wait());
  };
  // Granted but served by no service registered here: past the check.
  for (std::string name : {"store|get", "clipboard-manager|write_text", "opener|open_path"})
    EXPECT_EQ(route_real(name), "Command " + name + " not found") << name;
  for (std::string name : {"fs|write_file", "sql|execute", "window|close", "clipboard-manager|read_text"})
    EXPECT_EQ(route_real(name), "Command " + name + " not allowed by ACL") << name;
}

TEST(ipc_run_key, IsFreshRandomHex) {
  std::string a = ipc::Router::make_run_key(), b = ipc::Router::make_run_key();
  // The length is checked as well as the alphabet, because the search below would also find
  // nothing wrong with an empty string. At four bits a digit, 64 digits hold 256 bits, so two
  // equal keys by chance are not a practical concern.
  EXPECT_EQ(a.size(), 64u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace dw::test
