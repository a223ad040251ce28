# The README's commands.
BUILD ?= build
JOBS ?= $(shell nproc)
export QT_QPA_PLATFORM ?= offscreen
export XDG_RUNTIME_DIR ?= /tmp/zelvo-runtime-$(shell id -u)
export CCACHE_SLOPPINESS = pch_defines,time_macros,include_file_mtime,include_file_ctime

.PHONY: deps configure build test clean

deps:
	tools/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	@mkdir -p -m 700 $(XDG_RUNTIME_DIR)
	tools/run-tests $(BUILD) $(JOBS)

clean:
	rm -rf $(BUILD)
