# The two commands of the README: `make run` and `make test`; `make bench` and `make fuzz` measure
# and try the readers with hostile input.
PRESET ?= release
ARGS ?=
ANALYTICS_COLLECTOR ?=

.PHONY: all setup build run test bench fuzz asan deb web serve-web bench-web format clean

all: build

setup:
	@scripts/setup

build: setup
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build --preset $(PRESET)

run: build
	build/bin/ringhop $(ARGS)

# The browser test loads the web build, so the page is built first.
test: build web
	@ctest --preset $(PRESET)

bench: build
	@scripts/bench

# Each libFuzzer target for FUZZ_SECONDS (default 60).
fuzz: setup
	@scripts/fuzz

# The suite under the sanitizers; the page and its browser tests are the release suite's.
asan:
	@$(MAKE) --no-print-directory build PRESET=asan
	@ctest --preset asan

# The Debian package, from the release build: build/release/package/ringhop_VERSION_ARCH.deb
deb: build
	@cd build/$(PRESET) && cpack -G DEB

# The web build (build/web), with Emscripten from Debian; its compiler wants the system's Python
# and Node's Debian modules. The page's icons are drawn by the host's ringhop-icon.
# ANALYTICS_COLLECTOR=URL names where the page posts its players' analytics events (empty, the
# default: nowhere).
WEB_ENV = PATH=/usr/bin:/bin NODE_PATH=/usr/share/nodejs
web:
	@scripts/setup-web
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target ringhop-icon
	@$(WEB_ENV) emcmake cmake -S . -B build/web-cmake -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DRINGHOP_BIN_DIR="$(CURDIR)/build/web" -DRINGHOP_ICON_TOOL="$(CURDIR)/build/bin/ringhop-icon" \
	  -DRINGHOP_WEB_ANALYTICS_COLLECTOR='$(ANALYTICS_COLLECTOR)' >/dev/null
	@$(WEB_ENV) cmake --build build/web-cmake

# Serves build/web on 127.0.0.1:8080; HOST=0.0.0.0 opens it to the local network (see the README).
HOST ?= 127.0.0.1
PORT ?= 8080
# The web build's size, first frame and frame rate beside the desktop's (scripts/bench-web).
bench-web: build web
	@scripts/bench-web

serve-web: web
	@/usr/bin/python3 scripts/serve-web --host $(HOST) --port $(PORT) build/web

# Lays out the C++ sources as .clang-format says.
format:
	@git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'tools/*.cpp' \
	  'tools/*.h' 'fuzz/*.cpp' | xargs clang-format-14 -i

clean:
	rm -rf build
