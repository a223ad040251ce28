# The README's commands.
BUILD ?= build
JOBS ?= $(shell nproc)
export XDG_RUNTIME_DIR ?= /tmp/zelvo-runtime-$(shell id -u)
export CCACHE_SLOPPINESS = pch_defines,time_macros,include_file_mtime,include_file_ctime

.PHONY: deps configure build programs test run clean fuzz

deps:
	tools/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	@mkdir -p -m 700 $(XDG_RUNTIME_DIR)
	QT_QPA_PLATFORM=offscreen tools/run-tests $(BUILD) $(JOBS)

# Only the programs and their tools: no tests, no benchmarks.
programs: configure
	cmake --build $(BUILD) -j $(JOBS) --target programs

# Without a display (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM) the
# window opens on a virtual X display of its own, which no screen shows: the
# line before it says so and how to end the program; Ctrl+C ends Zelvo in
# order, then the display (tools/run-with-display).
run: programs
	tools/make-database $(BUILD)
	@exec tools/run-with-display $(BUILD)/bin/zelvo

# The fuzzers of the report stream, the Disag XML reader and the member lists: their own
# clang build, then FUZZ_SECONDS of fuzzing each in FUZZ_JOBS processes from
# their saved inputs. Every fuzzer runs its time; at the end the run fails,
# naming each fuzzer that found a crash, a sanitizer report, an input over a
# second of its own time or over the memory limit.
FUZZ_BUILD ?= build-fuzz
FUZZ_TARGETS = fuzz_report fuzz_disagxml fuzz_memberlist
FUZZ_SECONDS ?= 600
FUZZ_JOBS ?= 4

fuzz:
	tools/install-deps fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DZELVO_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)
	@mkdir -p -m 700 $(XDG_RUNTIME_DIR)
	@failed=; for t in $(FUZZ_TARGETS); do \
	  tools/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS) $$t || failed="$$failed $$t"; \
	done; \
	if [ -n "$$failed" ]; then echo "make fuzz: faults found by$$failed"; exit 1; fi

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
