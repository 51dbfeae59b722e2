# Wraps CMake so that a fresh Debian 12 machine needs only `make run` or `make test`.

BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

BUILD_PACKAGES := cmake make g++ libgtest-dev libgmock-dev qt6-base-dev
BENCH_PACKAGES := libbenchmark-dev

SUDO := $(if $(filter 0,$(shell id -u)),,sudo)

# Installs only what dpkg does not already have, so a set-up machine never touches apt.
define install_missing
	@if ! command -v dpkg-query >/dev/null 2>&1; then \
	    echo "No dpkg here: install $(1) by hand if the build fails."; \
	else \
	    missing=$$(for p in $(1); do \
	        dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; \
	    done); \
	    if [ -n "$$missing" ]; then \
	        echo "Installing:" $$missing; \
	        $(SUDO) apt-get update && \
	        $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	    fi; \
	fi
endef

.PHONY: all deps bench-deps configure build run test bench clean

all: build

deps:
	$(call install_missing,$(BUILD_PACKAGES))

bench-deps: deps
	$(call install_missing,$(BENCH_PACKAGES))

configure: deps
	cmake -S . -B $(BUILD_DIR)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The window program arrives with the main window; until then, and on any machine without a
# display, show what the window would convert first: the start-up picture.
run: build
	@if [ -x $(BUILD_DIR)/bin/velabrin ] && [ -n "$${DISPLAY}$${WAYLAND_DISPLAY}" ]; then \
	    exec $(BUILD_DIR)/bin/velabrin; \
	fi; \
	if [ -x $(BUILD_DIR)/bin/velabrin ]; then \
	    echo "No display here (DISPLAY and WAYLAND_DISPLAY are unset), so no window."; \
	else \
	    echo "The window program is not built yet."; \
	fi; \
	echo "The start-up picture converted by velabrin-convert:"; \
	echo; \
	$(BUILD_DIR)/bin/velabrin-convert; \
	echo "What the display will show (velabrin-convert --preview):"; \
	echo; \
	$(BUILD_DIR)/bin/velabrin-convert --preview

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

bench: bench-deps configure
	cmake -S . -B $(BUILD_DIR)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target velabrin-bench
	$(BUILD_DIR)/bin/velabrin-bench

clean:
	rm -rf $(BUILD_DIR)
