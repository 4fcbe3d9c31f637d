# Thin wrappers over CMake and CTest. BUILD_DIR may be overridden.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build run test bench fuzz sanitize tsan format tidy hardened package

deps:
	@scripts/install-deps

# Configures build folder $(1) with the extra CMake arguments $(2) and CMAKE_FLAGS, under the
# environment settings $(3). Quiet when it works; cmake's whole output when it fails.
configure_in = @out=$$($(3) cmake -S . -B $(1) -G Ninja $(2) $(CMAKE_FLAGS) 2>&1) || \
	{ printf '%s\n' "$$out" >&2; exit 1; }

configure: deps
	$(call configure_in,$(BUILD_DIR))

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@$(BUILD_DIR)/app/tidemoor

test: build
	@scripts/run-tests $(BUILD_DIR) $(JOBS)

# The Debian package tidemoor_VERSION_amd64.deb in the project folder: a Release build of the
# programs alone (no tests), installed under /usr, stripped, with the dependencies dpkg-shlibdeps
# finds in the binaries, compiled and linked with Debian's hardening flags. scripts/check-package
# installs it in a clean Debian chroot.
PACKAGE_DIR ?= build-package
package_flag = $(shell DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get $(1))
package_cmake = -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DTIDEMOOR_BUILD_TESTS=OFF \
	"-DCMAKE_CXX_FLAGS=$(call package_flag,CPPFLAGS) $(call package_flag,CXXFLAGS)" \
	"-DCMAKE_EXE_LINKER_FLAGS=$(call package_flag,LDFLAGS)"
package: deps
	$(call configure_in,$(PACKAGE_DIR),$(package_cmake))
	@cmake --build $(PACKAGE_DIR) -j $(JOBS)
	@cd $(PACKAGE_DIR) && cpack -G DEB -B $(CURDIR)/$(PACKAGE_DIR)/cpack >/dev/null
	@cp $(PACKAGE_DIR)/cpack/tidemoor_*_amd64.deb .
	@ls tidemoor_*_amd64.deb

# The package's build (Release, the hardening flags) with warnings as errors: the optimiser at
# -O3 and _FORTIFY_SOURCE see what the test build does not.
HARDENED_DIR ?= build-hardened
hardened: deps
	$(call configure_in,$(HARDENED_DIR),$(package_cmake) -DTIDEMOOR_WERROR=ON)
	@cmake --build $(HARDENED_DIR) -j $(JOBS)

# Every in-process benchmark (Google Benchmark, optimised build, the windows' ones offscreen),
# then the whole-process comparison with ImageMagick, Pillow and numpy (bench/compare, which
# installs those peers itself), then a short report with the targets. Results land in
# BENCH_DIR/results and BENCH_DIR/compare. BENCH_ARGS go to every benchmark program.
BENCH_DIR ?= build-bench
bench: deps
	$(call configure_in,$(BENCH_DIR),-DCMAKE_BUILD_TYPE=Release -DTIDEMOOR_BUILD_BENCH=ON)
	@cmake --build $(BENCH_DIR) -j $(JOBS) --target benchmarks
	@mkdir -p $(BENCH_DIR)/results
	@rm -f $(BENCH_DIR)/results/*.json
	@for b in $(BENCH_DIR)/bench/*_bench; do echo "== $$b"; \
		QT_QPA_PLATFORM=offscreen $$b --benchmark_out=$(BENCH_DIR)/results/$$(basename $$b).json \
		--benchmark_out_format=json $(BENCH_ARGS) || exit 1; done
	@TIDEMOOR_MAP=$(BENCH_DIR)/tools/tidemoor-map/tidemoor-map bench/compare $(BENCH_DIR)/compare
	@/usr/bin/python3 bench/report.py summary $(BENCH_DIR)

# The fuzz targets under libFuzzer (clang, ASan, UBSan) for FUZZ_SECONDS each, from the seeds in
# fuzz/, the files of real writers in tests/data/writers and, when present, the conformance suite
# (read in place): `fuzz` the BMP reader and then the PNG reader (`fuzz-png` alone, from the PNG
# seeds in fuzz/seeds-png), `fuzz-road` the whole road (import, waves, blue water, export; its
# map files go to /dev/shm). Each keeps its own corpus in FUZZ_DIR; crashes land in
# FUZZ_DIR/artifacts.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
BMPSUITE ?= ../shared/bmpsuite
.PHONY: fuzz-road fuzz-png
fuzz_seeds = fuzz/seeds tests/data/writers \
	$$(for d in g q b x; do [ -d $(BMPSUITE)/$$d ] && echo $(BMPSUITE)/$$d; done)
fuzz-png: fuzz_seeds = fuzz/seeds-png
fuzz: fuzz_target = bmp_reader_fuzz
fuzz: fuzz_corpus = corpus
fuzz: fuzz_then = fuzz-png
fuzz-png: fuzz_target = png_reader_fuzz
fuzz-png: fuzz_corpus = corpus-png
fuzz-road: fuzz_target = map_road_fuzz
fuzz-road: fuzz_corpus = corpus-road
fuzz fuzz-png fuzz-road: deps
	$(call configure_in,$(FUZZ_DIR),-DTIDEMOOR_BUILD_FUZZ=ON -DTIDEMOOR_BUILD_GUI=OFF,CC=clang CXX=clang++)
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(fuzz_target)
	@mkdir -p $(FUZZ_DIR)/$(fuzz_corpus) $(FUZZ_DIR)/artifacts
	@$(FUZZ_DIR)/fuzz/$(fuzz_target) $(FUZZ_DIR)/$(fuzz_corpus) $(fuzz_seeds) \
		-max_total_time=$(FUZZ_SECONDS) -max_len=4096 -rss_limit_mb=2048 -print_final_stats=1 \
		-artifact_prefix=$(FUZZ_DIR)/artifacts/ $(FUZZ_ARGS)
	$(if $(fuzz_then),@$(MAKE) --no-print-directory $(fuzz_then))

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer.
SANITIZE_DIR ?= build-sanitize
sanitize: deps
	$(call configure_in,$(SANITIZE_DIR),-DTIDEMOOR_SANITIZE=ON)
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@scripts/run-tests $(SANITIZE_DIR) $(JOBS)

# The model, document and journal tests (the programs with threads of their own: the journal's
# writer, the base, the workers of a conversion) under ThreadSanitizer, which fails a test on any
# data race. An allocation too big for the address space returns null there as it does in the
# plain build (tests limit the address space to see an edit refused), rather than ending the
# program.
TSAN_DIR ?= build-tsan
tsan_programs = model_tests document_tests document_preview_tests document_memory_tests \
	journal_tests journal_fault_tests
tsan: deps
	$(call configure_in,$(TSAN_DIR),-DTIDEMOOR_TSAN=ON)
	@cmake --build $(TSAN_DIR) -j $(JOBS) --target $(tsan_programs)
	@TSAN_OPTIONS="allocator_may_return_null=1 $(TSAN_OPTIONS)" \
		scripts/run-tests $(TSAN_DIR) $(JOBS) -R '^(model|document|journal)[.]'

# Every C++ source file against the project's .clang-format: fails on a line it would change.
format_sources = $(shell find model document ui app tools tests bench fuzz resources \
	-name '*.cpp' -o -name '*.h')
format: deps
	@clang-format --dry-run --Werror $(format_sources)

# clang-tidy with the checks of .clang-tidy (tests/.clang-tidy for the tests) over every source
# file of the programs, tests, benchmarks and fuzz targets, in parallel. It reads the compile
# commands of a clang configuration that names them all (nothing needs building: no source
# includes a generated file). Quiet when clean; the findings when not.
TIDY_DIR ?= build-tidy
tidy: deps
	$(call configure_in,$(TIDY_DIR),-DTIDEMOOR_BUILD_BENCH=ON -DTIDEMOOR_BUILD_FUZZ=ON,CC=clang CXX=clang++)
	@run-clang-tidy -p $(TIDY_DIR) -j $(JOBS) -quiet \
		'$(CURDIR)/(model|document|ui|app|tools|tests|bench|fuzz)/' >$(TIDY_DIR)/tidy.log 2>&1 || \
		{ sed -r 's/\x1b\[[0-9;]*m//g' $(TIDY_DIR)/tidy.log | \
		grep -Ev '^(clang-tidy-[0-9]+ |[0-9]+ warnings? generated|Suppressed [0-9]+ warnings|Use -header-filter|Error while processing)'; exit 1; }

# A long random walk through the windows (GUI soak) under AddressSanitizer and
# UndefinedBehaviorSanitizer: SOAK_STEPS commands from SOAK_SEED, every step checked.
SOAK_DIR ?= build-soak
SOAK_STEPS ?= 20000
SOAK_SEED ?= 20261215
.PHONY: soak
soak: deps
	$(call configure_in,$(SOAK_DIR),-DTIDEMOOR_SANITIZE=ON)
	@cmake --build $(SOAK_DIR) -j $(JOBS) --target gui_soak_tests
	@QT_QPA_PLATFORM=offscreen TIDEMOOR_SOAK_STEPS=$(SOAK_STEPS) TIDEMOOR_SOAK_SEED=$(SOAK_SEED) \
		$(SOAK_DIR)/tests/robustness/gui_soak_tests
