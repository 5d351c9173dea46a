# Two commands: `make run` builds and starts the program, `make test` builds and runs every test.
# Both install the missing Debian packages of tools/debian-packages.txt first.
# `make test` also runs the tests of the readers of untrusted data (archives, image
# files) under AddressSanitizer and UndefinedBehaviorSanitizer, and the tests of threads,
# message queues, the worker pool and drawing under ThreadSanitizer, and has clang parse
# the sources of the fuzz targets (fuzz-check); `make test SANITIZE=1`
# runs every test under AddressSanitizer and UndefinedBehaviorSanitizer.
SANITIZE ?= 0
JOBS ?= $(shell nproc)
ifeq ($(SANITIZE),1)
BUILD ?= build-asan
# Here every program compiles its own test code and every library, even where
# sanitized-readers had linked the plain build's.
CMAKE_FLAGS += -DGF_SANITIZE=ON -DGF_BENCH=OFF -DGF_TEST_CODE_FROM= -DGF_PLAIN_FROM=
else
BUILD ?= build
endif
# The plain build, whose test code the AddressSanitizer stage links.
PLAIN_BUILD = $(if $(filter 1,$(SANITIZE)),build,$(BUILD))

# Test programs whose readers take untrusted files (archives, image files, flow records),
# and the objects, which index pixels.
READER_TESTS = test_files test_imagelib test_imaging test_flow test_objects test_document test_scripting
# The folder browser's thumbnail loader decodes every picture of a folder browsed.
READER_TESTS += test_browser
# Libraries those programs link that read no outside data (windows, messages, threads):
# the AddressSanitizer stage links them as the plain build compiled them.
READER_PLAIN_LIBS = gf_threads gf_ui
# Likewise the display back ends, the compiled-in resources, the command bars and docking
# panes, and the themed controls.
READER_PLAIN_LIBS += gf_display gf_resources gf_toolkit gf_controls
# Test programs of code that runs on several threads.
THREAD_TESTS = test_base test_threads test_ui test_gdi test_flow test_objects test_plugins test_scripting test_document
# The folder browser's loader shares its thumbnail pool with the window's thread.
THREAD_TESTS += test_browser
# The image kernels and readers those programs link, which the ThreadSanitizer stage
# does not test (their loops run on the instrumented pool): linked from the plain build.
THREAD_PLAIN_LIBS = gf_imagelib gf_imaging
# Likewise the compiled-in resources, the code editor, the command bars and the themed
# controls, which start no thread and run on the window's thread alone.
THREAD_PLAIN_LIBS += gf_resources gf_codeedit gf_toolkit gf_controls

.PHONY: deps configure build run test sanitized-readers sanitized-threads stress-browser bench fuzz fuzz-check clean

# Configures build folder $(1) with CMake options $(2), unless its last configure had the
# same options: from then on ninja runs CMake again itself whenever a CMake list, a
# globbed folder or a batched source changes. A configure that failed is run again.
gf_cmake = args='-S . -B $(1) -G Ninja $(strip $(2))'; \
	if [ ! -f $(1)/build.ninja ] || [ "$$(cat $(1)/gf-cmake-options 2>/dev/null)" != "$$args" ]; then \
	  rm -f $(1)/gf-cmake-options; eval cmake $$args > /dev/null && echo "$$args" > $(1)/gf-cmake-options; fi
# The options of the sanitizer stages' folders.
ASAN_CMAKE_FLAGS = -DGF_SANITIZE=ON -DGF_BENCH=OFF -DGF_TEST_CODE_FROM=$(abspath $(PLAIN_BUILD)) \
	-DGF_PLAIN_FROM=$(abspath $(PLAIN_BUILD)) -DGF_PLAIN_LIBRARIES="$(subst $() ,;,$(READER_PLAIN_LIBS))"
TSAN_CMAKE_FLAGS = -DGF_TSAN=ON -DGF_BENCH=OFF -DGF_PLAIN_FROM=$(abspath $(PLAIN_BUILD)) \
	-DGF_PLAIN_LIBRARIES="$(subst $() ,;,$(THREAD_PLAIN_LIBS))"

deps:
	@bash tools/install-deps.sh

configure: deps
	@$(call gf_cmake,$(BUILD),$(CMAKE_FLAGS))

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The program alone (its data is copied beside it when the build is configured): the test
# programs and the benchmarks are left to `make test` and `make bench`.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target glowfurnace
	@./$(BUILD)/app/glowfurnace

# The test programs alone: the program, the demo and the benchmarks are left to `make run`
# and `make bench`.
test: configure
	@cmake --build $(BUILD) -j $(JOBS) --target gf_tests
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
ifneq ($(SANITIZE),1)
	@$(MAKE) --no-print-directory sanitized-readers
	@$(MAKE) --no-print-directory sanitized-threads
	@$(MAKE) --no-print-directory fuzz-check
endif

# The tests' own code is not instrumented here: the programs link the plain build's
# test code libraries (tests/CMakeLists.txt, GF_SHARED_TEST_CODE).
sanitized-readers: deps
	@$(call gf_cmake,$(PLAIN_BUILD))
	@cmake --build $(PLAIN_BUILD) -j $(JOBS) --target $(READER_TESTS:%=%_code) $(READER_PLAIN_LIBS)
	@$(call gf_cmake,build-asan,$(ASAN_CMAKE_FLAGS))
	@cmake --build build-asan -j $(JOBS) --target $(READER_TESTS)
	@cd build-asan && ctest --output-on-failure -j $(JOBS) -R '^($(subst $() ,|,$(READER_TESTS)))(\.[0-9]+)?$$'

# A reported race makes the test program exit with 66, which fails it.
sanitized-threads: deps
	@$(call gf_cmake,$(PLAIN_BUILD))
	@cmake --build $(PLAIN_BUILD) -j $(JOBS) --target $(THREAD_PLAIN_LIBS)
	@$(call gf_cmake,build-tsan,$(TSAN_CMAKE_FLAGS))
	@cmake --build build-tsan -j $(JOBS) --target $(THREAD_TESTS)
	@cd build-tsan && TSAN_OPTIONS="second_deadlock_stack=1 $(TSAN_OPTIONS)" \
		ctest --output-on-failure -j $(JOBS) -R '^($(subst $() ,|,$(THREAD_TESTS)))(\.[0-9]+)?$$'

# The folder browser's stress test (folders renamed, files deleted and folders re-listed
# while its loader decodes) alone under ThreadSanitizer, all its rounds, several times over;
# `make test` runs it with a quarter of its rounds with the rest of test_browser in
# sanitized-threads.
stress-browser: deps
	@$(call gf_cmake,$(PLAIN_BUILD))
	@cmake --build $(PLAIN_BUILD) -j $(JOBS) --target $(THREAD_PLAIN_LIBS)
	@$(call gf_cmake,build-tsan,$(TSAN_CMAKE_FLAGS))
	@cmake --build build-tsan -j $(JOBS) --target test_browser
	@GF_STRESS=1 TSAN_OPTIONS="second_deadlock_stack=1 $(TSAN_OPTIONS)" ./build-tsan/tests/test_browser \
		--gtest_filter='*Stress*' --gtest_repeat=3 --gtest_brief=1

# The program and its data under PREFIX (default /usr/local): bin/glowfurnace,
# share/glowfurnace, the desktop entry and the icon. Builds the program alone first.
PREFIX ?= /usr/local
.PHONY: install
install: configure
	@cmake --build $(BUILD) -j $(JOBS) --target glowfurnace
	@cmake --install $(BUILD) --prefix $(PREFIX)

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

# The libFuzzer targets of fuzz/ (clang, AddressSanitizer and UndefinedBehaviorSanitizer)
# in build-fuzz; fuzz/run.sh runs them. Not part of `make test`.
fuzz:
	@bash tools/install-deps.sh debian-packages-fuzz.txt
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DGF_FUZZ=ON -DGF_BENCH=OFF > /dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_all

# What `make test` checks of `make fuzz`: every file the fuzz targets compile, parsed by
# clang with the fuzz build's flags and no code made (fuzz/check_sources.py), in a fuzz
# build folder of its own that is configured and never built.
fuzz-check:
	@bash tools/install-deps.sh debian-packages-fuzz.txt
	@$(call gf_cmake,build-fuzz-check,-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DGF_FUZZ=ON -DGF_BENCH=OFF)
	@python3 fuzz/check_sources.py build-fuzz-check $(JOBS)

clean:
	@rm -rf build build-asan build-tsan build-fuzz build-fuzz-check
