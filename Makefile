# The two commands of the README: `make run` and `make test`; `make bench` and `make fuzz` measure
# and try the readers with hostile input.
PRESET ?= release
ARGS ?=

.PHONY: all setup build run test bench fuzz asan deb clean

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

# Each libFuzzer target for FUZZ_SECONDS (default 60).
fuzz: setup
	@scripts/fuzz

asan:
	@$(MAKE) --no-print-directory test PRESET=asan

# The Debian package, from the release build: build/release/package/ringhop_VERSION_ARCH.deb
deb: build
	@cd build/$(PRESET) && cpack -G DEB


clean:
	rm -rf build
