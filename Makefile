# Driftwell: `make run` builds and opens the app, `make test` runs every suite.
SHELL := /bin/bash
.DEFAULT_GOAL := run

JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
BUILD ?= build
TEST_BUILD ?= build/test
KEYS := build/test-keys

# A Node that the page's tools support, brought by `make deps` when the one on
# PATH is older; every target that runs node, npm or npx finds it first.
NODE_DIR := $(abspath build/node)
export PATH := $(NODE_DIR)/bin:$(PATH)

# The README lists these. The GStreamer elements play the page's WebM and MP4
# videos in the web view (gstreamer1.0-gl for WebKit's GL video sink); the
# fonts draw board text: emoji, Japanese, and Shift_JIS art (Mona).
APT_PACKAGES := build-essential cmake pkg-config \
  libwebkit2gtk-4.1-dev libgtk-3-dev libcurl4-openssl-dev libbrotli-dev libsodium-dev \
  libsqlite3-dev nlohmann-json3-dev libxml2-dev libgtest-dev libgmock-dev libcpp-httplib-dev \
  xvfb xauth x11-utils xclip imagemagick webkit2gtk-driver minisign curl hyperfine desktop-file-utils dbus-daemon \
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav gstreamer1.0-gl \
  fonts-noto-color-emoji fonts-noto-cjk fonts-mona

.PHONY: deps deps-unlocked ui-deps fixture-deps lint-deps ui build build-test install run test test-native test-ui test-layers test-lint test-fixtures test-e2e demo bench clean

# Installs what is missing: Debian packages, a Node the page's tools support
# (from the npm registry into build/node when the one on PATH is older), then
# the page's npm packages. One run at a time per checkout: a second waits.
deps:
	@mkdir -p build && flock build/.deps.lock $(MAKE) --no-print-directory deps-unlocked

deps-unlocked:
	@pkgs="$(APT_PACKAGES)"; { command -v node && command -v npm; } >/dev/null || pkgs="$$pkgs nodejs npm"; \
	installed=" $$(dpkg-query -W -f='$${db:Status-Abbrev}|$${Package}\n' $$pkgs 2>/dev/null | sed -n 's/^ii *|//p' | tr '\n' ' ')"; \
	missing=$$(for p in $$pkgs; do case "$$installed" in *" $$p "*) ;; *) echo $$p;; esac; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=; else SUDO=sudo; fi; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq --no-install-recommends $$missing; \
	fi
	@node tools/node/ensure-node.mjs ui/package-lock.json $(NODE_DIR)
	@$(MAKE) --no-print-directory ui-deps fixture-deps lint-deps

# The loopback fixture's own package (Shift_JIS for 2chan's pages).
fixture-deps:
	@if [ ! -d tests/fixtures/node_modules ] || [ tests/fixtures/package-lock.json -nt tests/fixtures/node_modules/.package-lock.json ]; then \
	  cd tests/fixtures && npm ci --no-audit --no-fund; \
	fi

# The page's linter (tools/eslint/package.json says why it stands apart).
lint-deps:
	@if [ ! -d tools/eslint/node_modules ] || [ tools/eslint/package-lock.json -nt tools/eslint/node_modules/.package-lock.json ]; then \
	  cd tools/eslint && npm ci --no-audit --no-fund; \
	fi

ui-deps:
	@if [ ! -d ui/node_modules ] || [ ui/package-lock.json -nt ui/node_modules/.package-lock.json ]; then \
	  cd ui && npm ci --no-audit --no-fund; \
	fi

# The product build: real hosts, no automation, no test parts.
PRODUCT_CONFIGURE = cmake -S . -B $(BUILD) -DDW_PROFILE=product -DDW_AUTOMATION=OFF -DDW_BUILD_TESTS=OFF \
  -DNODE=$$(command -v node) >/dev/null
build: deps
	$(PRODUCT_CONFIGURE)
	cmake --build $(BUILD) -j$(JOBS) --target driftwell

# The product's page alone, built and embedded as the host build does it.
ui: deps
	$(PRODUCT_CONFIGURE)
	cmake --build $(BUILD) -j$(JOBS) --target dw_assets_gen

$(KEYS)/fixture.pub: | deps
	node tests/fixtures/minisign.mjs keygen --key-dir $(KEYS)

# The test build: every host on the loopback fixture, WebDriver automation on,
# the updater trusting a key made for the tests.
build-test: deps $(KEYS)/fixture.pub
	cmake -S . -B $(TEST_BUILD) -DDW_PROFILE=demo -DDW_AUTOMATION=ON -DDW_UPDATER_PUBKEY_FILE=$(abspath $(KEYS)/fixture.pub) \
	  -DNODE=$$(command -v node) >/dev/null
	cmake --build $(TEST_BUILD) -j$(JOBS)

# The product build into PREFIX (default /usr/local): the executable, the
# desktop entry and the icons where the freedesktop conventions put them.
# DESTDIR stages the files for a package instead.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)
	@if [ -z "$(DESTDIR)" ]; then \
	  command -v gtk-update-icon-cache >/dev/null && gtk-update-icon-cache -q -t -f $(PREFIX)/share/icons/hicolor || true; \
	  command -v update-desktop-database >/dev/null && update-desktop-database -q $(PREFIX)/share/applications || true; \
	fi

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display: running under Xvfb."; xvfb-run -a -s "-noreset -screen 0 1400x900x24" $(BUILD)/driftwell; \
	else $(BUILD)/driftwell; fi

test: build build-test
	@$(MAKE) --no-print-directory test-native test-ui test-layers test-lint test-fixtures test-e2e

test-native:
	@echo "== native suites"
	cd $(TEST_BUILD) && ctest --output-on-failure -j$(JOBS)

test-ui:
	@echo "== page suites"
	cd ui && npx vitest run

# The page's imports run one way through its layers (ui/.dependency-cruiser.cjs).
test-layers: ui-deps
	@echo "== page layers"
	cd ui && npm run --silent layers

# React's hooks rules and unhandled promises in the page (ui/eslint.config.js).
test-lint: ui-deps lint-deps
	@echo "== page lint"
	cd ui && npm run --silent lint

test-fixtures: fixture-deps
	@echo "== fixture suites"
	node --test tests/fixtures/

# -noreset: the X server would reset each time the last host of a case quits,
# and refuse a host that connects while it does.
test-e2e:
	@echo "== end-to-end suites"
	xvfb-run -a -s "-noreset -screen 0 1400x900x24" node --test --test-concurrency=1 tests/e2e/

# The app against the loopback fixture: try it with no network. It keeps its
# data apart from a real installation's; DEMO_UPDATE=1 offers it an update.
demo: build-test
	node tests/e2e/demo.mjs $(TEST_BUILD)/driftwell $(if $(DEMO_UPDATE),--offer-update)

bench: build build-test
	bash bench/run-all.sh

clean:
	rm -rf build ui/dist ui/dist-*
