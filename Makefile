# The entry points: `make run` and `make test` install what is missing, build, and go.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
EGG_WERROR ?= OFF
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# The web build (the engine module's four forms, their tests and the site) beside the desktop's.
WEB_DIR ?= $(BUILD_DIR)-web
# An earlier build of egg-render for the benchmarks to compare with, when given.
BASELINE ?=
# The arguments of the sweep of radii just past the eye: --full for 1/200 steps in eight windows.
BAND_SWEEP ?=

CMAKE_FLAGS = -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DEGG_WERROR=$(EGG_WERROR) -DEGG_PLATFORM=qt \
	-DEGG_WEB_DIR=$(abspath $(WEB_DIR))

# The Windows build (cmake/mingw-w64.cmake) beside the desktop's.
WINDOWS_DIR ?= build-windows
# The headless backend's build beside the desktop's: the window layer, the dialogs and the
# main window in memory, for their tests.
HEADLESS_DIR ?= $(BUILD_DIR)-headless

.PHONY: all deps configure build web site-icons headless serve-web run test bench bench-runs install uninstall package windows clean

all: build

# Each build installs what it needs; the suite, which runs all three, everything.
deps:
	@bash scripts/install-deps.sh

configure:
	@bash scripts/install-deps.sh build
	@cmake $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The site in $(WEB_DIR)/site, to serve as static files.
web:
	@bash scripts/install-deps.sh web
	@JOBS=$(JOBS) EGG_WERROR=$(EGG_WERROR) bash scripts/web-build.sh $(WEB_DIR)

# The site's icons in site/icons/, drawn again by the engine module of the web build, for when
# the engine's pictures change (tests/wasm holds the kept icons to the engine's).
site-icons: web
	@node --no-experimental-fetch scripts/web-icons.js $(WEB_DIR)/plain/bin/egg-engine.js site/icons

headless:
	@bash scripts/install-deps.sh build
	@cmake -S . -B $(HEADLESS_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
		-DEGG_WERROR=$(EGG_WERROR) -DEGG_PLATFORM=headless >/dev/null
	@cmake --build $(HEADLESS_DIR) -j $(JOBS)

# The site on http://127.0.0.1:$(WEB_PORT)/ with the headers that give the page its threads.
WEB_PORT ?= 8000
serve-web: web
	@node scripts/serve-web.mjs $(WEB_DIR)/site $(WEB_PORT)

# Only the two programs and what they link: no test, sanitized build or benchmark.
run: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target egg egg-render
	@$(BUILD_DIR)/bin/egg

test: deps build web headless
	@cd $(BUILD_DIR) && ctest --output-on-failure --timeout 600 -j $(JOBS)
	@cd $(HEADLESS_DIR) && ctest --output-on-failure --timeout 600 -j $(JOBS)

# Every benchmark, its figures kept in docs/figures/DATE.txt under the commit and the machine.
BENCH_FILE ?= docs/figures/$(shell date -u +%Y-%m-%d).txt
bench: deps build web
	@mkdir -p $(dir $(BENCH_FILE))
	@bash -o pipefail -c '{ bash bench/figures-header.sh && $(MAKE) -s bench-runs; } 2>&1 \
		| tee $(BENCH_FILE).part' \
		|| { echo "bench: a benchmark failed; what it printed is in $(BENCH_FILE).part"; exit 1; }
	@mv -f $(BENCH_FILE).part $(BENCH_FILE)
	@echo "bench: the figures are in $(BENCH_FILE)"

bench-runs:
	@$(BUILD_DIR)/bin/egg-bench --benchmark_enable_random_interleaving=true \
		--benchmark_repetitions=3 --benchmark_display_aggregates_only=true
	@$(BUILD_DIR)/bin/egg-band-sweep $(BAND_SWEEP)
	@$(BUILD_DIR)/bin/egg-png-bench
	@for r in 720 20000; do QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/bin/egg-window-bench $$r 9 2>/dev/null; done
	@EGG_RENDER=$(BUILD_DIR)/bin/egg-render bench/process-speed.sh
	@EGG_RENDER=$(BUILD_DIR)/bin/egg-render bench/animation-speed.sh
	@EGG_RENDER=$(BUILD_DIR)/bin/egg-render EGG_RENDER_BASELINE=$(BASELINE) bench/output-durability.sh
	@EGG_RENDER=$(BUILD_DIR)/bin/egg-render EGG_WEB_DIR=$(WEB_DIR) bench/web-speed.sh
	@EGG_RENDER=$(BUILD_DIR)/bin/egg-render EGG_WEB_DIR=$(WEB_DIR) \
		EGG_RENDER_EXE=$(BUILD_DIR)/windows/bin/egg-render.exe bench/fast-draw-speed.sh
	@node bench/page-speed.mjs $(WEB_DIR)/site $(BUILD_DIR)/bin/egg-draw-time

# The programs and the files installed with them only: no test, sanitized build or benchmark.
# DESTDIR, when set, is honoured by cmake --install as by any staged install.
install: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target egg egg-render egg_desktop_files
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX)
	@bash scripts/uninstall.sh --record $(BUILD_DIR)

# Removes what the last install from $(BUILD_DIR) put in place.
uninstall:
	@bash scripts/uninstall.sh $(BUILD_DIR)

package: build
	@cmake --build $(BUILD_DIR) --target package

# The Windows programs, cross-built into $(WINDOWS_DIR) with their zip beside them.
windows:
	@bash scripts/install-deps.sh windows
	@BUILD_TYPE=$(BUILD_TYPE) EGG_WERROR=$(EGG_WERROR) JOBS=$(JOBS) bash scripts/build-windows.sh $(WINDOWS_DIR)

# Every build folder; the libraries built for the cross builds stay in the user's cache folder
# (~/.cache/orbelins-egg), which `rm -rf` of it clears.
clean:
	@rm -rf $(BUILD_DIR) $(WEB_DIR) $(WINDOWS_DIR) $(HEADLESS_DIR)
