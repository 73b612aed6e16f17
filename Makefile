# Every target does its own set-up first, so a fresh machine needs nothing else.
JOBS ?= $(shell nproc)

.PHONY: setup test unit fuzz bench run clean

setup:
	bash scripts/setup

# Builds and runs the tests under the sanitizers, then runs every fuzz target briefly.
test: unit fuzz

unit: setup
	cmake --preset test
	cmake --build --preset test -j $(JOBS)
	ctest --preset test -j $(JOBS)

fuzz: setup
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS) --target fuzzers
	bash scripts/fuzz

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
