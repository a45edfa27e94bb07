# The two everyday commands:
#   make demo   builds everything and renders the demo
#   make test   builds everything and runs the whole test suite
# Each installs the Debian packages it needs first.

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

BUILD_PACKAGES := cmake make g++ pkg-config libgtest-dev libbenchmark-dev libpng-dev

.PHONY: all deps configure build demo test test-sanitize bench format format-check clean

all: build

deps:
	@tools/install-deps.sh $(BUILD_PACKAGES)

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

demo: build
	@$(BUILD_DIR)/tools/demo_frame demo.png

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	@$(MAKE) --no-print-directory test BUILD_DIR=build-sanitize BUILD_TYPE=Debug \
	  CMAKE_FLAGS="-DORVALUNE_SANITIZE=ON -DORVALUNE_BUILD_BENCHMARKS=OFF"

bench: build
	@$(BUILD_DIR)/bench/orvalune_bench

FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')

format:
	@clang-format -i $(FORMAT_FILES)

format-check:
	@clang-format --dry-run --Werror $(FORMAT_FILES)

clean:
	@rm -rf build build-sanitize
