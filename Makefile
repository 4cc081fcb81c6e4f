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

.PHONY: all deps configure build test test-unit run format test-asan test-tsan fuzz-sketch bench clean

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
ASAN_ARGS = BUILD_DIR=build-asan BUILD_TYPE=Debug CMAKE_ARGS="-DQUILLOTONE_SANITIZE=address -DQUILLOTONE_BUILD_BENCH=OFF"
TSAN_ARGS = BUILD_DIR=build-tsan BUILD_TYPE=Debug CMAKE_ARGS="-DQUILLOTONE_SANITIZE=thread -DQUILLOTONE_BUILD_BENCH=OFF"

test-asan:
	$(MAKE) build $(ASAN_ARGS)
	scripts/check-test-discovery build-asan $(BUILD_DIR)
	$(MAKE) test $(ASAN_ARGS)

test-tsan:
	$(MAKE) build $(TSAN_ARGS)
	scripts/check-test-discovery build-tsan
	$(MAKE) test $(TSAN_ARGS) CTEST_ARGS="-L concurrency $(CTEST_ARGS)"

# The sketch-state fuzzer (clang, libFuzzer, ASan) for FUZZ_SECONDS over a copy of the seed corpus.
FUZZ_SECONDS ?= 60
fuzz-sketch: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DQUILLOTONE_SANITIZE=address -DQUILLOTONE_SKETCH_LIBFUZZER=ON -DQUILLOTONE_BUILD_BENCH=OFF
	cmake --build build-fuzz --target sketch_state_fuzz -j $(JOBS)
	mkdir -p build-fuzz/sketch-corpus && cp tests/sketch/fuzz-corpus/* build-fuzz/sketch-corpus/
	build-fuzz/tests/sketch/sketch_state_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -timeout=20 \
		-dict=tests/sketch/sketch.dict -artifact_prefix=build-fuzz/ build-fuzz/sketch-corpus

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD_DIR) build-asan build-tsan build-fuzz
