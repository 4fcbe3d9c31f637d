# Thin wrappers over CMake and CTest. BUILD_DIR may be overridden.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build run test bench fuzz sanitize

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@$(BUILD_DIR)/app/tidemoor

test: build
	@QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# Every in-process benchmark (Google Benchmark, optimised build, the windows' ones offscreen),
# then the whole-process comparison with ImageMagick, Pillow and numpy (bench/compare, which
# installs those peers itself), then a short report with the targets. Results land in
# BENCH_DIR/results and BENCH_DIR/compare. BENCH_ARGS go to every benchmark program.
BENCH_DIR ?= build-bench
bench: deps
	@cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTIDEMOOR_BUILD_BENCH=ON \
		$(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS) --target benchmarks
	@mkdir -p $(BENCH_DIR)/results
	@rm -f $(BENCH_DIR)/results/*.json
	@for b in $(BENCH_DIR)/bench/*_bench; do echo "== $$b"; \
		QT_QPA_PLATFORM=offscreen $$b --benchmark_out=$(BENCH_DIR)/results/$$(basename $$b).json \
		--benchmark_out_format=json $(BENCH_ARGS) || exit 1; done
	@TIDEMOOR_MAP=$(BENCH_DIR)/tools/tidemoor-map/tidemoor-map bench/compare $(BENCH_DIR)/compare
	@/usr/bin/python3 bench/report.py summary $(BENCH_DIR)

# The BMP reader under libFuzzer (clang, ASan, UBSan) for FUZZ_SECONDS, from the seeds in fuzz/
# and, when present, the conformance suite (read in place). Crashes land in FUZZ_DIR/artifacts.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
BMPSUITE ?= ../shared/bmpsuite
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DTIDEMOOR_BUILD_FUZZ=ON \
		-DTIDEMOOR_BUILD_GUI=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target bmp_reader_fuzz
	@mkdir -p $(FUZZ_DIR)/corpus $(FUZZ_DIR)/artifacts
	@$(FUZZ_DIR)/fuzz/bmp_reader_fuzz $(FUZZ_DIR)/corpus fuzz/seeds \
		$$(for d in g q b x; do [ -d $(BMPSUITE)/$$d ] && echo $(BMPSUITE)/$$d; done) \
		-max_total_time=$(FUZZ_SECONDS) -max_len=4096 -rss_limit_mb=2048 -print_final_stats=1 \
		-artifact_prefix=$(FUZZ_DIR)/artifacts/ $(FUZZ_ARGS)

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer.
SANITIZE_DIR ?= build-sanitize
sanitize: deps
	@cmake -S . -B $(SANITIZE_DIR) -G Ninja -DTIDEMOOR_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@QT_QPA_PLATFORM=offscreen ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# A long random walk through the windows (GUI soak) under AddressSanitizer and
# UndefinedBehaviorSanitizer: SOAK_STEPS commands from SOAK_SEED, every step checked.
SOAK_DIR ?= build-soak
SOAK_STEPS ?= 20000
SOAK_SEED ?= 20261215
.PHONY: soak
soak: deps
	@cmake -S . -B $(SOAK_DIR) -G Ninja -DTIDEMOOR_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SOAK_DIR) -j $(JOBS) --target gui_soak_tests
	@QT_QPA_PLATFORM=offscreen TIDEMOOR_SOAK_STEPS=$(SOAK_STEPS) TIDEMOOR_SOAK_SEED=$(SOAK_SEED) \
		$(SOAK_DIR)/tests/robustness/gui_soak_tests

# The whole road (import, waves, blue water, export) under libFuzzer, like `make fuzz`.
.PHONY: fuzz-road
fuzz-road: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DTIDEMOOR_BUILD_FUZZ=ON \
		-DTIDEMOOR_BUILD_GUI=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target map_road_fuzz
	@mkdir -p $(FUZZ_DIR)/corpus-road $(FUZZ_DIR)/artifacts
	@$(FUZZ_DIR)/fuzz/map_road_fuzz $(FUZZ_DIR)/corpus-road fuzz/seeds \
		$$(for d in g q b x; do [ -d $(BMPSUITE)/$$d ] && echo $(BMPSUITE)/$$d; done) \
		-max_total_time=$(FUZZ_SECONDS) -max_len=4096 -rss_limit_mb=2048 -print_final_stats=1 \
		-artifact_prefix=$(FUZZ_DIR)/artifacts/ $(FUZZ_ARGS)
