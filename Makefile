# One entry point: every target installs what is missing, then builds.
BUILD    ?= build
JOBS     ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(SANITIZE),1)
  BUILD := build-sanitize
  CMAKE_FLAGS += -DSTYLORA_SANITIZE=ON
endif

.PHONY: all deps configure build test run deb bench bench-check bench-w3c bench-compress bench-memory equivalence verdicts fuzz clean current-css-data baseline-data

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The Debian package, stylora_VERSION_amd64.deb here, from the build tree
# (the programs stripped).
deb: build
	@cd $(BUILD) && cpack -G DEB >/dev/null
	@cp $(BUILD)/stylora_*_amd64.deb .
	@ls stylora_*_amd64.deb

run: build
	@if [ -x $(BUILD)/bin/stylora ] && [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  $(BUILD)/bin/stylora; \
	elif [ -x $(BUILD)/bin/stylora ]; then \
	  echo "No display for the desktop program; try the command line: $(BUILD)/bin/stylora-cli check --spec \"CSS Level 2.1\" data/samples/sample.css"; \
	else \
	  echo "The desktop program is not built yet; here is the checker on data/samples/sample.css:"; \
	  echo "  $(BUILD)/bin/stylora-cli check --spec \"CSS Level 2.1\" data/samples/sample.css"; \
	  $(BUILD)/bin/stylora-cli check --spec "CSS Level 2.1" data/samples/sample.css || true; \
	fi

bench: deps
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTYLORA_TESTS=OFF -DSTYLORA_BENCH=ON >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bin/bench_*; do $$b; done

# Compress against other minifiers on ../shared/corpus: sizes and times.
bench-compress: deps
	@cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTYLORA_TESTS=OFF -DSTYLORA_DESKTOP=OFF >/dev/null
	@cmake --build build-release -j $(JOBS) --target stylora-cli cssformat stylora_data
	@bash bench/compress/run.sh build-release/bin/stylora-cli

# Peak memory and wall time of format and compress from 1 MB to 100 MB of
# ../shared/corpus sheets.
bench-memory: deps
	@cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTYLORA_TESTS=OFF -DSTYLORA_DESKTOP=OFF >/dev/null
	@cmake --build build-release -j $(JOBS) --target stylora-cli cssformat stylora_data
	@python3 bench/memory/bench.py build-release/bin/stylora-cli

# Whole-process time, page faults and peak memory of check on 1.2 MB of
# plain rules, of its start-up, and of --version.
bench-check: deps
	@cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTYLORA_TESTS=OFF -DSTYLORA_DESKTOP=OFF >/dev/null
	@cmake --build build-release -j $(JOBS) --target stylora-cli cssformat stylora_data
	@python3 bench/check/bench.py build-release/bin/stylora-cli

# stylora-cli w3c on 10,000 messages over a 100,000-line sheet, against a
# stand-in for the service on 127.0.0.1.
bench-w3c: deps
	@cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTYLORA_TESTS=OFF -DSTYLORA_DESKTOP=OFF >/dev/null
	@cmake --build build-release -j $(JOBS) --target stylora-cli
	@python3 bench/w3c/bench.py build-release/bin/stylora-cli

# Loads every corpus sheet and its Compress and Re-Format outputs into
# headless Chromium and reports any rule the browser reads differently.
equivalence: build
	@bash tools/equivalence/run.sh $(BUILD)/bin/stylora-cli

# Puts every declaration, selector and condition of the sheets alone to
# headless Chromium and Firefox ESR and joins the answers with the checker's
# messages; SHEETS="a.css b.css" instead of ../shared/corpus/*.css.
verdicts: configure
	@cmake --build $(BUILD) -j $(JOBS) --target stylora-cli cssformat stylora_data
	@bash tools/verdicts/run.sh $(BUILD)/bin/stylora-cli $(SHEETS)

fuzz:
	@bash scripts/install-deps.sh --fuzz
	@CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTYLORA_TESTS=OFF -DSTYLORA_FUZZ=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS)
	@echo "Fuzzers: build-fuzz/bin/fuzz_{markup,decode,datafile,checker,current,engine}; run one with: build-fuzz/bin/fuzz_markup -max_total_time=60 fuzz/corpus/markup"

# Regenerates the definitions of the current level from the pinned W3C (and
# mdn) packages; needs npm and the network the first time only.
current-css-data:
	@node tools/gen_current_css.mjs

# Regenerates the Baseline table of the current level from the pinned
# web-features package; needs npm and the network the first time only.
baseline-data:
	@node tools/gen_baseline.mjs

clean:
	rm -rf build build-sanitize build-bench build-release build-fuzz
