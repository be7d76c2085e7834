# SPDX-License-Identifier: GPL-3.0-or-later
# make run    build and start the program
# make test   build and run every test (also in a sanitizer build)
# make bench  build and run the benchmarks
# make bench-startup   time the start to the first picture (under Xvfb; against mtPaint when installed)
# make fuzz   run the BMP reader and picture reader fuzzers for FUZZ_SECONDS each
# make install   install into PREFIX (/usr/local), below DESTDIR when given
# make package   build a Debian package (build/raduzuzi_*.deb)
# make screenshot   make docs/screenshot.png under Xvfb (openbox draws the frames when installed)

BUILD       ?= build
ASAN_BUILD  ?= build-asan
BENCH_BUILD ?= build-bench
FUZZ_BUILD  ?= build-fuzz
JOBS        ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# Each benchmark runs three times and the ratios take the medians: the
# machines this runs on are shared and noisy.
BENCH_ARGS  ?= --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
PREFIX      ?= /usr/local
DESTDIR     ?=
CMAKE_GEN   := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all deps build run test test-plain test-asan bench bench-startup fuzz fuzz-smoke install package screenshot format clean

all: build

# Only make run and make test install the packages that are missing; every
# other target (make install and make package among them) checks and names them.
DEPS_CHECK = --check
run test: DEPS_CHECK =

deps:
	@sh scripts/install-deps.sh $(DEPS_CHECK)

# The benchmarks are built with the program, so that every change keeps them building.
build: deps
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRADUZUZI_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/raduzuzi

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

package: build
	cmake --build $(BUILD) --target package

# The README's and AppStream's screenshot; a missing window manager is named, not installed.
screenshot: build
	sh scripts/screenshot.sh $(BUILD) docs/screenshot.png

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	@[ -f $(ASAN_BUILD)/CMakeCache.txt ] || cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DRADUZUZI_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -LE no-sanitize

fuzz-smoke: deps
	@[ -f $(FUZZ_BUILD)/CMakeCache.txt ] || CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRADUZUZI_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_bmp_reader fuzz_picture_reader fuzz_recovery_record
	mkdir -p $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/picture_corpus $(FUZZ_BUILD)/record-corpus
	./$(FUZZ_BUILD)/fuzz/fuzz_bmp_reader -max_total_time=20 -max_len=70000 $(FUZZ_BUILD)/corpus fuzz/corpus
	./$(FUZZ_BUILD)/fuzz/fuzz_picture_reader -max_total_time=20 -max_len=70000 $(FUZZ_BUILD)/picture_corpus fuzz/picture_corpus
	./$(FUZZ_BUILD)/fuzz/fuzz_recovery_record -max_total_time=10 -max_len=20000 -rss_limit_mb=4096 $(FUZZ_BUILD)/record-corpus

test: test-plain test-asan fuzz-smoke

bench: deps
	@[ -f $(BENCH_BUILD)/CMakeCache.txt ] || cmake -S . -B $(BENCH_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DRADUZUZI_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@for b in $(BENCH_BUILD)/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] || continue; echo "== $$b"; QT_QPA_PLATFORM=offscreen $$b $(BENCH_ARGS) || exit 1; done

bench-startup: build
	sh scripts/bench-startup.sh $(BUILD)

fuzz: deps
	@[ -f $(FUZZ_BUILD)/CMakeCache.txt ] || CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRADUZUZI_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_bmp_reader fuzz_picture_reader
	mkdir -p $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/picture_corpus
	./$(FUZZ_BUILD)/fuzz/fuzz_bmp_reader -max_total_time=$(FUZZ_SECONDS) -max_len=70000 $(FUZZ_BUILD)/corpus fuzz/corpus
	./$(FUZZ_BUILD)/fuzz/fuzz_picture_reader -max_total_time=$(FUZZ_SECONDS) -max_len=70000 $(FUZZ_BUILD)/picture_corpus fuzz/picture_corpus

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)
