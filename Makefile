# Quillotone: `make run` builds and starts the standalone program, `make test` builds and runs every test.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CTEST_ARGS ?=
CMAKE_ARGS ?=

export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_SLOPPINESS := include_file_mtime,include_file_ctime,time_macros,pch_defines
export CCACHE_MAXSIZE ?= 10G

STANDALONE = $(BUILD_DIR)/src/app/Quillotone_artefacts/$(BUILD_TYPE)/Standalone/Quillotone

.PHONY: all deps configure build test test-unit run format test-asan test-tsan fuzz fuzz-configure fuzz-sketch bench clean

all: build

deps:
	@scripts/install-deps

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The whole suite, every test once; window test programs start X servers of their own.
test: build
	JOBS=$(JOBS) scripts/run-tests $(BUILD_DIR) $(CTEST_ARGS)

run: build
	$(STANDALONE)

format:
	find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

# The sanitizer builds. Their options and suppressions are set by CTest itself for every test and
# for test discovery (cmake/Sanitizers.cmake), so `ctest` in build-asan or build-tsan runs the same.
# Before the run, every program must list its tests, and the ASan build at least as many as the
# normal build ($(BUILD_DIR)) when that exists.
# A caller's own CMAKE_ARGS (a compiler launcher, say) come after ours.
ASAN_ARGS = BUILD_DIR=build-asan BUILD_TYPE=Debug CMAKE_ARGS="-DQUILLOTONE_SANITIZE=address -DQUILLOTONE_BUILD_BENCH=OFF $(CMAKE_ARGS)"
TSAN_ARGS = BUILD_DIR=build-tsan BUILD_TYPE=Debug CMAKE_ARGS="-DQUILLOTONE_SANITIZE=thread -DQUILLOTONE_BUILD_BENCH=OFF $(CMAKE_ARGS)"

test-asan:
	$(MAKE) build $(ASAN_ARGS)
	scripts/check-test-discovery build-asan $(BUILD_DIR)
	$(MAKE) test $(ASAN_ARGS)

# Only the programs holding concurrency tests are built there (the concurrency_tests target); the
# check counts the labelled tests against the normal build's.
test-tsan:
	$(MAKE) configure $(TSAN_ARGS)
	cmake --build build-tsan -j $(JOBS) --target concurrency_tests
	scripts/check-test-discovery --label concurrency build-tsan $(BUILD_DIR)
	JOBS=$(JOBS) scripts/run-tests build-tsan -L concurrency $(CTEST_ARGS)

# The fuzz targets of every outside-file reader (tests/fuzz), built with clang, libFuzzer, ASan and
# UBSan in build-fuzz: `make fuzz` runs each for FUZZ_SECONDS over a copy of its corpus, and
# `make fuzz-<name>` one of them (names: build-fuzz/tests/fuzz/targets.txt). Found inputs are written
# to build-fuzz/findings/<name>/; a fixed one goes into tests/fuzz/corpus/<name>/, which the replay
# test of `make test` runs.
FUZZ_SECONDS ?= 60
# No precompiled headers there: clang refuses a header compiled without the coverage flags that the
# fuzzed libraries are built with.
FUZZ_ARGS = BUILD_DIR=build-fuzz BUILD_TYPE=RelWithDebInfo \
	CMAKE_ARGS="-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQUILLOTONE_SANITIZE=address -DQUILLOTONE_LIBFUZZER=ON -DQUILLOTONE_SKETCH_LIBFUZZER=ON -DQUILLOTONE_BUILD_BENCH=OFF -DQUILLOTONE_PRECOMPILED_HEADERS=OFF"

fuzz-configure: deps
	$(MAKE) configure $(FUZZ_ARGS)

fuzz: fuzz-configure
	cmake --build build-fuzz -j $(JOBS) --target $$(sed 's/^/fuzz_/' build-fuzz/tests/fuzz/targets.txt)
	@for name in $$(cat build-fuzz/tests/fuzz/targets.txt); do scripts/run-fuzz-target build-fuzz $$name $(FUZZ_SECONDS) || exit 1; done

fuzz-sketch: fuzz-configure
	cmake --build build-fuzz --target sketch_state_fuzz -j $(JOBS)
	mkdir -p build-fuzz/sketch-corpus && cp tests/sketch/fuzz-corpus/* build-fuzz/sketch-corpus/
	build-fuzz/tests/sketch/sketch_state_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -timeout=20 \
		-dict=tests/sketch/sketch.dict -artifact_prefix=build-fuzz/ build-fuzz/sketch-corpus

fuzz-%: fuzz-configure
	cmake --build build-fuzz -j $(JOBS) --target fuzz_$*
	scripts/run-fuzz-target build-fuzz $* $(FUZZ_SECONDS)

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD_DIR) build-asan build-tsan build-fuzz
