# The two commands of the README: `make run` and `make test`.
PRESET ?= release
ARGS ?=

.PHONY: all setup build run test bench asan deb clean

all: build

setup:
	@scripts/setup

build: setup
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build --preset $(PRESET)

run: build
	build/bin/ringhop $(ARGS)

test: build
	@ctest --preset $(PRESET)

bench: build
	@scripts/bench

asan:
	@$(MAKE) --no-print-directory test PRESET=asan

# The Debian package, from the release build: build/release/package/ringhop_VERSION_ARCH.deb
deb: build
	@cd build/$(PRESET) && cpack -G DEB


clean:
	rm -rf build
