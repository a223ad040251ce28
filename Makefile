# The README's commands.
BUILD ?= build
JOBS ?= $(shell nproc)
export XDG_RUNTIME_DIR ?= /tmp/zelvo-runtime-$(shell id -u)
export CCACHE_SLOPPINESS = pch_defines,time_macros,include_file_mtime,include_file_ctime

.PHONY: deps configure build programs test run clean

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

run: programs
	tools/make-database $(BUILD)
	$(BUILD)/bin/zelvo

clean:
	rm -rf $(BUILD)
