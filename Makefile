# The two everyday commands:
#   make demo   builds the player and the plug-in only, and renders the demo
#   make test   builds everything and runs the whole test suite
# Each installs the Debian packages it needs first.  Also:
#   make install [PREFIX=/usr/local] [DESTDIR=...]   installs the player
#   make package                                     builds the Debian package

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# Warnings as errors: ON in CI and for developers, OFF for a user's build.
WERROR ?= OFF

BUILD_PACKAGES := cmake make g++ pkg-config libgtest-dev libbenchmark-dev libpng-dev \
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev ffmpeg \
  libsdl2-dev libasound2-dev libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libeigen3-dev
# Only the tests need these: the window tests run the player in a virtual X
# server, and one listens to a private sound server's output through its monitor;
# the GStreamer element's tests run it in pipelines, on a real song; strace
# makes the player's reads of a file fail part way through; the installed
# player's test builds and unpacks the Debian package (dpkg-dev), another
# installs it into a fresh Debian root (mmdebstrap) and checks it (lintian).
TEST_PACKAGES := xvfb pulseaudio gstreamer1.0-tools gstreamer1.0-plugins-base \
  gstreamer1.0-plugins-good hedgewars-data strace dpkg-dev mmdebstrap lintian

PREFIX ?= /usr/local

.PHONY: all deps test-deps configure build demo install package test test-sanitize fuzz \
  user-builds bench format format-check clean web serve-web

all: build

deps:
	@tools/install-deps.sh $(BUILD_PACKAGES)

test-deps:
	@tools/install-deps.sh $(TEST_PACKAGES)

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DORVALUNE_WERROR=$(WERROR) \
	  $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

demo: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target orvalune
	@$(BUILD_DIR)/player/orvalune render --demo -o demo.mp4 --force
	@echo "The demo video is $(CURDIR)/demo.mp4"

install: build
	@DESTDIR=$(DESTDIR) cmake --install $(BUILD_DIR) --prefix $(PREFIX)

package: build
	@cd $(BUILD_DIR) && cpack -G DEB

test: build test-deps
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	@$(MAKE) --no-print-directory test BUILD_DIR=build-sanitize BUILD_TYPE=Debug \
	  CMAKE_FLAGS="-DORVALUNE_SANITIZE=ON -DORVALUNE_BUILD_BENCHMARKS=OFF"

# The libFuzzer targets, each run for FUZZ_SECONDS from the committed seeds.
FUZZ_SECONDS ?= 60
fuzz:
	@tools/install-deps.sh $(BUILD_PACKAGES) clang libclang-rt-14-dev
	@cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVALUNE_FUZZ=ON -DORVALUNE_SANITIZE=ON \
	  -DORVALUNE_BUILD_TESTS=OFF -DORVALUNE_BUILD_BENCHMARKS=OFF -DORVALUNE_BUILD_TOOLS=OFF \
	  -DORVALUNE_WERROR=$(WERROR) >/dev/null
	@cmake --build build-fuzz -j $(JOBS)
	@tools/run-fuzzers.sh build-fuzz/tests/fuzz tests/fuzz/corpus $(FUZZ_SECONDS)

# The player and the plug-in as a user builds them, in the Release type
# with the compilers a user may choose (warnings stay warnings there).
USER_BUILDS := Release:g++ Release:clang++
user-builds: deps
	@tools/install-deps.sh clang
	@for build in $(USER_BUILDS); do \
	  type=$${build%%:*}; compiler=$${build##*:}; dir=build-user/$$type-$$compiler; \
	  echo "== user build: $$type with $$compiler"; \
	  mkdir -p $$dir; \
	  { cmake -S . -B $$dir -DCMAKE_BUILD_TYPE=$$type -DCMAKE_CXX_COMPILER=$$compiler \
	      -DORVALUNE_BUILD_TESTS=OFF -DORVALUNE_BUILD_BENCHMARKS=OFF && \
	    cmake --build $$dir -j $(JOBS) --target orvalune; } >$$dir/build.log 2>&1 || \
	    { tail -n 40 $$dir/build.log; exit 1; }; \
	done

# The visualiser in a web page: a static folder, build-web/site, made with
# emscripten (SIMD, and scalar for browsers without it); serve-web serves it
# on http://127.0.0.1:8000/.
WEB_PACKAGES := emscripten nodejs libeigen3-dev
WEB_CMAKE = NODE_PATH=/usr/share/nodejs emcmake cmake -S . -DCMAKE_BUILD_TYPE=Release \
  -DORVALUNE_WERROR=$(WERROR) -DORVALUNE_BUILD_TESTS=OFF -DORVALUNE_BUILD_BENCHMARKS=OFF \
  -DORVALUNE_BUILD_TOOLS=OFF -DORVALUNE_WEB_SITE=$(CURDIR)/build-web/site
web:
	@tools/install-deps.sh $(WEB_PACKAGES)
	@$(WEB_CMAKE) -B build-web/simd -DORVALUNE_WEB_SIMD=ON >/dev/null
	@$(WEB_CMAKE) -B build-web/scalar -DORVALUNE_WEB_SIMD=OFF >/dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build build-web/simd -j $(JOBS)
	@NODE_PATH=/usr/share/nodejs cmake --build build-web/scalar -j $(JOBS)
	@echo "The page is in $(CURDIR)/build-web/site"

serve-web: web
	@echo "Serving the page on http://127.0.0.1:8000/ (Ctrl-C stops)"
	@python3 -m http.server 8000 --bind 127.0.0.1 --directory build-web/site

bench: build
	@$(BUILD_DIR)/bench/orvalune_bench

FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')

format:
	@clang-format -i $(FORMAT_FILES)

format-check:
	@clang-format --dry-run --Werror $(FORMAT_FILES)

clean:
	@rm -rf build build-sanitize build-fuzz build-user build-web
