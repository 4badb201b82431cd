# The two commands of the README. Each does its own set-up: missing Debian packages are installed
# (scripts/setup.sh), then CMake builds into build/ (and build-asan/ for the sanitizer run and the
# fuzzers).
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-release
WEB_BUILD ?= build-web
PORT ?= 8080
PREFIX ?= /usr/local
PACKAGE_DIR ?= build-package

.PHONY: setup setup-test build run test test-asan configure-asan bench fuzz web web-serve install uninstall deb clean

setup:
	@scripts/setup.sh run

setup-test:
	@scripts/setup.sh test

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# Quiet: the output goes to $(BUILD)/configure.log and $(BUILD)/build.log and is shown only when
# something fails. Only the viewer and the demo game are built, and CMake configures only the first
# time (the build configures again by itself when a CMake file changed), so a start with nothing
# changed is quick.
run: setup
	@mkdir -p $(BUILD)
	@[ -x $(BUILD)/vornlens ] || echo "make run: building the viewer and the demo game into $(BUILD)/ (a minute or two the first time; the output goes to $(BUILD)/build.log)"
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >$(BUILD)/configure.log 2>&1 \
	  || { tail -n 40 $(BUILD)/configure.log; echo "make run: configuring failed; the whole output is in $(BUILD)/configure.log"; exit 1; }
	@cmake --build $(BUILD) -j $(JOBS) --target vornlens demo_game >$(BUILD)/build.log 2>&1 \
	  || { grep -E -A5 'error|Error' $(BUILD)/build.log | tail -n 60; echo "make run: the build failed; the whole output is in $(BUILD)/build.log"; exit 1; }
	@cd $(BUILD)/demo-game && exec ../vornlens

test: setup-test build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-asan

# One build under AddressSanitizer and UBSan serves the unit tests and the fuzzers: clang, with the
# fuzzers' coverage in every library (warnings are the main build's business). A folder configured
# earlier with another compiler is made again.
configure-asan: setup-test
	@grep -qs 'CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' $(ASAN_BUILD)/CMakeCache.txt || rm -rf $(ASAN_BUILD)
	CC=clang CXX=clang++ cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_FUZZ=ON \
	  -DVORN_WERROR=OFF -DVORN_WINDOW_TESTS=OFF -DVORN_WEB_TESTS=OFF >/dev/null

test-asan: configure-asan
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target vorn_unit_tests
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -L unit

bench: setup-test
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	bench/run-all.sh $(BENCH_BUILD)

# The web page, into $(WEB_BUILD)/site: Debian's Emscripten, nothing downloaded. The native build packs
# the demo game the page bundles.
web: build
	@scripts/setup.sh web
	scripts/build-web.sh $(BUILD) $(WEB_BUILD)

web-serve: web
	@echo "Serving the page at http://127.0.0.1:$(PORT)/ (Ctrl+C ends)"
	python3 -m http.server --bind 127.0.0.1 --directory $(WEB_BUILD)/site $(PORT)

fuzz: configure-asan
	fuzz/run.sh $(ASAN_BUILD) $${FUZZ_SECONDS:-60}

# make install [PREFIX=/usr/local] [DESTDIR=]; make uninstall removes what the last install wrote.
# It installs what `make build` built and builds nothing itself: `sudo make install` would otherwise
# build as root, leaving files in the build folder that the user cannot replace.
install:
	@[ -f $(BUILD)/vornlens ] && [ -f $(BUILD)/vornlens-tool ] && [ -f $(BUILD)/demo-game/VORN.ROO ] || \
	  { echo "make install: nothing is built in $(BUILD)/; run 'make build' first (not as root), then install"; exit 1; }
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST=$(BUILD)/install_manifest.txt -P cmake/Uninstall.cmake

# The Debian package of the same build, installing under /usr: $(PACKAGE_DIR)/vornlens_<version>_<arch>.deb
deb: build
	cd $(BUILD) && cpack -B "$(abspath $(PACKAGE_DIR))"
	rm -rf "$(PACKAGE_DIR)/_CPack_Packages"

# Every folder the targets above make: the builds, the benchmarks' probe build, the fuzzers' findings.
clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(BENCH_BUILD)-probe $(WEB_BUILD) $(PACKAGE_DIR) build-fuzz fuzz/work
