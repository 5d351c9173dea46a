# Two commands: `make run` builds and starts the program, `make test` builds and runs every test.
# Both install the missing Debian packages of tools/debian-packages.txt first.
# `make test SANITIZE=1` builds with AddressSanitizer and UndefinedBehaviorSanitizer.
SANITIZE ?= 0
JOBS ?= $(shell nproc)
ifeq ($(SANITIZE),1)
BUILD ?= build-asan
CMAKE_FLAGS += -DGF_SANITIZE=ON -DGF_BENCH=OFF
else
BUILD ?= build
endif

.PHONY: deps configure build run test bench clean

deps:
	@bash tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@./$(BUILD)/app/glowfurnace

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	@rm -rf build build-asan
