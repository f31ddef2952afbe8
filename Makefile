# Thin front over CMake. `make test` and `make run` do every set-up step themselves.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
# The main build is made as a packager makes it (Release: -O3, where GCC's optimiser warns
# most); the sanitizer build is the Debug one, and developers build RelWithDebInfo.
BUILD_TYPE ?= Release
# Seconds per fuzz target: `make fuzz`, and the short stage of `make test`.
FUZZ_SECONDS ?= 180
FUZZ_SMOKE_SECONDS ?= 3
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja

.PHONY: all deps configure build test unit-tests sanitize format format-check run clean \
	demo-image demo fuzz fuzz-build fuzz-smoke tsan

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Every test: style, the unit and integration tests, all of them again (the wizard's included)
# in a Debug build under ASan/UBSan, then every fuzz target for a few seconds.
test: format-check unit-tests sanitize fuzz-smoke

unit-tests: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

sanitize: deps
	@cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DQVX_CORE_ONLY=OFF -DQVX_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The engine's tests under ThreadSanitizer: the searches, their stops and their workers.
tsan: deps
	@cmake -S . -B $(TSAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVX_CORE_ONLY=ON -DQVX_TSAN=ON >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS)
	@TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS)

# The libFuzzer targets (fuzz/*_fuzz.cpp), built with clang in a directory of their own.
fuzz-build: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DQVX_CORE_ONLY=ON -DQVX_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers

# Every target for FUZZ_SECONDS, its corpus kept in $(FUZZ_BUILD)/fuzz-corpus between runs.
fuzz: fuzz-build
	@scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS) --keep-corpus

fuzz-smoke: fuzz-build
	@FUZZ_JOBS=$(JOBS) scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SMOKE_SECONDS)

SOURCES = $(shell git ls-files -co --exclude-standard -- '*.cpp' '*.h' 2>/dev/null)

format:
	@clang-format -i $(SOURCES)

format-check: deps
	@clang-format --dry-run --Werror $(SOURCES)

# The wizard, with the demo memory card in its disk list.
run: build demo-image
	@$(BUILD)/bin/qvx-gui --image $(BUILD)/demo/demo-card.img

# The demo memory card (build/demo/demo-card.img, answer key beside it), and a carve of it.
demo-image: configure
	@cmake --build $(BUILD) -j $(JOBS) --target demo_image
	@echo "$(BUILD)/demo/demo-card.img (answer key: $(BUILD)/demo/answer-key.tsv)"

demo: build
	@rm -rf $(BUILD)/demo-out
	@$(BUILD)/bin/qvx carve $(BUILD)/demo/demo-card.img --thorough --save $(BUILD)/demo-out

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
