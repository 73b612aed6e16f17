# Every target does its own set-up first, so a fresh machine needs nothing else.
JOBS ?= $(shell nproc)

.PHONY: setup build-test test unit fuzz bench run clean

setup:
	bash scripts/setup

# One clang build under the sanitizers makes the test programs and the fuzz
# targets from the same libraries; the tests run, then every fuzz target briefly.
test: unit fuzz

build-test: setup
	cmake --preset test
	cmake --build --preset test -j $(JOBS)

# Each test program is one process; test-report prints one line per test.
unit: build-test
	rm -rf build/test/test-results
	ctest --preset test -j $(JOBS); status=$$?; python3 scripts/test-report build/test/test-results || status=1; exit $$status

fuzz: build-test
	bash scripts/fuzz build/test/fuzz-bin

# libsquish spreads whole images over OpenMP threads; one thread keeps texmo_bench's comparison fair.
bench: setup
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	for b in build/bench/bench-bin/*; do [ -x "$$b" ] && OMP_NUM_THREADS=1 "$$b" || exit 1; done

# The game on its generated sample data: a window with sound where a display
# exists; otherwise headless, a fixed number of frames and a screenshot.
RUN_DIR := build/release/game/app
run: setup
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target fennicks fennicks_datagen
	build/release/game/datagen/fennicks_datagen $(RUN_DIR)
	cd build/release && ./game/app/fennicks $(ARGS)

clean:
	rm -rf build
