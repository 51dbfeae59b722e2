# Wraps CMake so that a fresh Debian 12 machine needs only `make run` or `make test`.

BUILD_DIR ?= build
SANITIZE_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
WINDOWS_DIR ?= build-windows
WEB_DIR ?= build-web
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 300
PREFIX ?= /usr/local

# velabrin-convert states its options and the rules between them with CLI11 (header-only).
# Pictures are read with the libraries made for each kind. The windows were laid out for Arial's
# letter widths, which Liberation Sans has; without it they condense the desktop's own font to
# fit.
BUILD_PACKAGES := cmake make g++ libgtest-dev libgmock-dev qt6-base-dev libcli11-dev \
    libpng-dev libjpeg62-turbo-dev libgif-dev zlib1g-dev libfreetype-dev fonts-liberation2
# make package: dpkg-shlibdeps works out the .deb's dependencies, and CPack finds the programs
# for it with file.
PACKAGE_PACKAGES := dpkg-dev file
# make firmware assembles the demo for the PIC with gpasm (gputils). The tests also run it on
# gpsim's simulated PIC and read the LCD's pins, so the demo is proven without hardware.
# make firmware-avr compiles the AVR demo with avr-gcc and avr-libc and runs it on simavr's
# ATmega328P, through its library (libsimavr-dev, which links against libelf); make
# firmware-avr-oled does the same with the OLED demo.
FIRMWARE_PACKAGES := gputils gpsim gcc-avr avr-libc binutils-avr simavr libsimavr-dev libelf-dev
# The tests check the installed files with the tools desktops and distributions use (lintian
# among them), and make the package. fonts-noto-mono comes with ImageMagick and Ghostscript on
# many machines and is a fixed font Qt does not call fixed-pitch: the window's tests must hold
# with it.
# The output forms are read by the tools that read them where they are used: gcc and clang
# compile the C forms for the PC, gcc-avr with avr-libc for the ATmega328P (binutils-avr's
# avr-size shows what lands in its RAM), sdcc for the 8051 and the STM8; ImageMagick and netpbm
# read the bitmaps. The font "grande" is cut from xfonts-base's misc-fixed 7x14 with pcf2bdf
# (font/fonts/cut_misc_fixed.sh); the build reads the committed BDF and needs neither.
# Font files are read through FreeType; the glyphs it renders from X11's misc-fixed and Terminus
# bitmap fonts are held against what pcf2bdf writes of the same files, read by our own BDF reader,
# and fonttosfnt (xfonts-utils) joins three of them into a font of several sizes. DejaVu gives a
# fixed and a proportional outline font that every Debian has.
TEST_PACKAGES := desktop-file-utils appstream libxml2-utils groff-base lintian fonts-noto-mono \
    clang gcc-avr avr-libc binutils-avr sdcc imagemagick netpbm \
    xfonts-base xfonts-terminus xfonts-utils pcf2bdf fonts-dejavu-core \
    $(PACKAGE_PACKAGES) $(FIRMWARE_PACKAGES)
# ImageMagick is the baseline --prepare is set against. The window's start-up is timed on a real
# X server, Xvfb, by a client of its own that watches for the first drawing with the DAMAGE
# extension (libxcb-damage). Pillow is the script a firmware writer would otherwise write to turn
# many pictures into banks at once.
BENCH_PACKAGES := libbenchmark-dev imagemagick xvfb libxcb-damage0-dev python3-pil
FUZZ_PACKAGES := clang libclang-rt-14-dev
# The Windows build's GoogleTest is built from the sources that libgtest-dev brings.
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix wine wine64

# The web page is the core compiled by Debian's Emscripten. Its optimiser runs on Node.js with
# Debian's acorn, which a Node.js installed from elsewhere finds only through NODE_PATH.
WEB_PACKAGES := cmake make emscripten node-acorn
WEB_ENV := NODE_PATH=/usr/share/nodejs$(if $(NODE_PATH),:$(NODE_PATH))
# make test-web drives the page in Debian's Chromium with Debian's Selenium, which only Debian's
# own Python sees. Go's sources carry PngSuite, the public set of PNG files in every colour type,
# depth and interlacing, and of broken ones, that the page must read as velabrin-convert does.
WEB_TEST_PACKAGES := chromium chromium-driver python3-selenium python3 golang-1.19-src
WEB_PYTHON := /usr/bin/python3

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

.PHONY: all deps test-deps package-deps bench-deps fuzz-deps windows-deps configure build run \
    test install package test-sanitize test-windows bench fuzz clean web web-deps test-web \
    web-test-deps micropython-deps

all: build

deps:
	$(call install_missing,$(BUILD_PACKAGES))

test-deps: deps
	$(call install_missing,$(TEST_PACKAGES))

package-deps: deps
	$(call install_missing,$(PACKAGE_PACKAGES))

bench-deps: deps
	$(call install_missing,$(BENCH_PACKAGES))

fuzz-deps: deps
	$(call install_missing,$(FUZZ_PACKAGES))

windows-deps: deps
	$(call install_missing,$(WINDOWS_PACKAGES))

web-deps:
	$(call install_missing,$(WEB_PACKAGES))

web-test-deps: web-deps
	$(call install_missing,$(WEB_TEST_PACKAGES))

configure: deps
	cmake -S . -B $(BUILD_DIR) -DVELABRIN_WEB_PAGE=$(abspath $(WEB_DIR))/velabrin.html

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Starts the window. On a machine without a display, shows instead what the window converts
# first: the start-up picture.
run: build
	@if [ -n "$${DISPLAY}$${WAYLAND_DISPLAY}" ]; then \
	    exec $(BUILD_DIR)/bin/velabrin; \
	fi; \
	echo "No display here (DISPLAY and WAYLAND_DISPLAY are unset), so no window."; \
	echo "The start-up picture converted by velabrin-convert:"; \
	echo; \
	$(BUILD_DIR)/bin/velabrin-convert; \
	echo "What the display will show (velabrin-convert --preview):"; \
	echo; \
	$(BUILD_DIR)/bin/velabrin-convert --preview

test: test-deps web micropython-deps build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The programs, the menu entry, the icons, the AppStream metadata and the manual pages, under
# PREFIX (default /usr/local), inside DESTDIR when a packager stages them.
# Under sudo after a plain make, the build is only brought up to date, not configured afresh,
# so that the build folder does not fill with files only root may change.
install:
	@if [ ! -f $(BUILD_DIR)/CMakeCache.txt ]; then $(MAKE) build; fi
	cmake --build $(BUILD_DIR) -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# The same files as a Debian package for /usr, in $(BUILD_DIR)/packages/.
package: package-deps web build
	cmake --build $(BUILD_DIR) --target package
	@echo "Install it with: sudo apt install $$(ls -t $(abspath $(BUILD_DIR))/packages/velabrin_*.deb | head -n 1)"

# firmware/demo.asm for a PIC16F628A with the tables of PICTURE (the start-up picture when none
# is given), in $(BUILD_DIR)/firmware/: demo.hex with the plain tables, demo_page_safe.hex with
# --page-safe's. OPTIONS go to velabrin-convert as they are:
#     make firmware PICTURE=foto.bmp OPTIONS="--decimal --invert"
# Both are then run on gpsim's simulated PIC, and the LCD there must show what --preview shows.
# With TEXT, the demo writes that text in our small font instead (texto.hex), and the LCD must
# show what --text's --preview shows; "\n" in it starts a line, and OPTIONS are not used:
#     make firmware TEXT="Olá, ação!\n1º lugar"
#
# With ANIMATION, firmware/animacao.asm plays that animation's frames (--frames: a GIF's, or a
# picture's, or 'quadro%02d.png' numbered ones) in a loop on a PIC16F877A (animacao.hex), with
# DELTA=1 as a stream of changes; the simulated LCD must show every frame as --frames --preview
# shows it, each for its delay, and loop back to the first:
#     make firmware ANIMATION=anim.gif DELTA=1
PICTURE ?=
OPTIONS ?=
FIRMWARE_DIR := $(abspath $(BUILD_DIR))/firmware
FIRMWARE_BIN := $(abspath $(BUILD_DIR))/bin
FIRMWARE_PICTURE = $(if $(PICTURE),-- "$(PICTURE)")
# TEXT is whatever the user typed: make never expands it (a "$$(shell …)" in it stays text), and
# it reaches the commands only through the environment, as "$$FIRMWARE_TEXT", so that the shell
# takes quotes, ";" or "`" in it as text too. firmware/texto.sh then writes its bytes as numbers.
FIRMWARE_TEXT := $(value TEXT)
export FIRMWARE_TEXT
unexport TEXT
# ANIMATION, a path, the same way: spaces, quotes or "$(…)" in it stay part of the name.
FIRMWARE_ANIMATION := $(value ANIMATION)
export FIRMWARE_ANIMATION
unexport ANIMATION
ANIMATION_DELTA := $(if $(DELTA),--delta)
AVR_FIRMWARE_DIR := $(FIRMWARE_DIR)/avr
# The text's bytes for each demo, written again on every run: TEXT may differ from the last.
FIRMWARE_TEXT_SOURCES := $(FIRMWARE_DIR)/texto.inc $(AVR_FIRMWARE_DIR)/texto.h
.PHONY: $(FIRMWARE_TEXT_SOURCES)

$(FIRMWARE_DIR)/texto.inc:
	mkdir -p $(@D)
	sh firmware/texto.sh asm "$$FIRMWARE_TEXT" > $@

$(AVR_FIRMWARE_DIR)/texto.h:
	mkdir -p $(@D)
	sh firmware/texto.sh c "$$FIRMWARE_TEXT" > $@

# Runs $(1).cod on gpsim's simulated PIC16F628A, in $(FIRMWARE_DIR), and fails unless the LCD it
# drove shows what --preview wrote in $(2).
define run_pic_demo
	@cd $(FIRMWARE_DIR) && \
	    gpsim -i -S disable -s $(1).cod -I $(CURDIR)/firmware/simulacao.stc > $(1).gpsim.txt && \
	    grep -q "demo: fim do desenho" $(1).gpsim.txt && mv pinos.log $(1).pinos.log && \
	    $(FIRMWARE_BIN)/velabrin-lcd-trace $(1).pinos.log > $(1).lcd.txt && \
	    cmp -s $(1).lcd.txt $(2) || { \
	        echo "No gpsim, $(1).hex não desenhou o que velabrin-convert --preview mostra;"; \
	        echo "o LCD simulado está em $(FIRMWARE_DIR)/$(1).lcd.txt"; exit 1; }
endef

# What the simulated LCD must show of ANIMATION, written again on every run.
ANIMATION_PREVIEWS := $(FIRMWARE_DIR)/animacao.preview.txt $(AVR_FIRMWARE_DIR)/animacao.preview.txt
.PHONY: $(ANIMATION_PREVIEWS)

$(ANIMATION_PREVIEWS):
	mkdir -p $(@D)
	$(FIRMWARE_BIN)/velabrin-convert --frames --preview -o $@ -- "$$FIRMWARE_ANIMATION"

# velabrin-convert --frames's code of ANIMATION: $(1) in form $(2).
define convert_animation
	$(FIRMWARE_BIN)/velabrin-convert --frames $(2) $(ANIMATION_DELTA) -o $(1) \
	    -- "$$FIRMWARE_ANIMATION"
endef

.PHONY: firmware firmware-avr firmware-avr-oled firmware-deps

firmware-deps: deps
	$(call install_missing,$(FIRMWARE_PACKAGES))

ifdef ANIMATION
# gpsim stops at the second frame of the second loop; the cycle limit, from the delays, stops a
# firmware that lost its way.
firmware: firmware-deps build $(FIRMWARE_DIR)/animacao.preview.txt
	$(call convert_animation,$(FIRMWARE_DIR)/animacao.inc,--asm)
	gpasm -q -I $(FIRMWARE_DIR) $(if $(DELTA),-D MUDANCAS) -o $(FIRMWARE_DIR)/animacao.hex \
	    firmware/animacao.asm
	@cd $(FIRMWARE_DIR) && rm -f pinos.log && \
	    limit=$$($(FIRMWARE_BIN)/velabrin-lcd-trace --limite animacao.preview.txt) && \
	    printf 'break c %s, "animacao: limite de ciclos"\nload i %s\n' "$$limit" \
	        "$(CURDIR)/firmware/simulacao_animacao.stc" > animacao.stc && \
	    gpsim -i -S disable -s animacao.cod -I animacao.stc > animacao.gpsim.txt && \
	    mv pinos.log animacao.pinos.log && \
	    $(FIRMWARE_BIN)/velabrin-lcd-trace --quadros animacao.preview.txt animacao.pinos.log \
	        > animacao.lcd.txt || { \
	        echo "No gpsim, animacao.hex não mostrou cada quadro de velabrin-convert --frames"; \
	        echo "--preview pelo tempo dele; o LCD a cada fim de quadro está em"; \
	        echo "$(FIRMWARE_DIR)/animacao.lcd.txt"; exit 1; }
	@echo
	@echo "No PIC16F877A simulado pelo gpsim, o programa mostrou cada quadro pelo tempo dele e"
	@echo "voltou ao primeiro (o LCD a cada fim de quadro: $(FIRMWARE_DIR)/animacao.lcd.txt)."
	@echo "Grave no PIC: $(FIRMWARE_DIR)/animacao.hex"
else ifdef TEXT
firmware: firmware-deps build $(FIRMWARE_DIR)/texto.inc
	$(FIRMWARE_BIN)/velabrin-convert --font pequena --asm --page-safe -o $(FIRMWARE_DIR)/fonte.inc
	$(FIRMWARE_BIN)/velabrin-convert --text="$$FIRMWARE_TEXT" --preview \
	    -o $(FIRMWARE_DIR)/texto.preview.txt
	gpasm -q -I $(FIRMWARE_DIR) -D TEXTO -o $(FIRMWARE_DIR)/texto.hex firmware/demo.asm
	$(call run_pic_demo,texto,texto.preview.txt)
	@echo
	@echo "No PIC16F628A simulado pelo gpsim, o programa escreve no LCD:"
	@echo
	@cat $(FIRMWARE_DIR)/texto.lcd.txt
	@echo
	@echo "Grave no PIC: $(FIRMWARE_DIR)/texto.hex"
else
firmware: firmware-deps build
	mkdir -p $(FIRMWARE_DIR)
	$(FIRMWARE_BIN)/velabrin-convert --asm $(OPTIONS) -o $(FIRMWARE_DIR)/tabelas.inc $(FIRMWARE_PICTURE)
	$(FIRMWARE_BIN)/velabrin-convert --asm --page-safe $(OPTIONS) \
	    -o $(FIRMWARE_DIR)/tabelas_seguras.inc $(FIRMWARE_PICTURE)
	$(FIRMWARE_BIN)/velabrin-convert --preview $(filter --invert,$(OPTIONS)) \
	    -o $(FIRMWARE_DIR)/preview.txt $(FIRMWARE_PICTURE)
	gpasm -q -I $(FIRMWARE_DIR) -o $(FIRMWARE_DIR)/demo.hex firmware/demo.asm
	gpasm -q -I $(FIRMWARE_DIR) -D TABELAS_SEGURAS -o $(FIRMWARE_DIR)/demo_page_safe.hex \
	    firmware/demo.asm
	$(call run_pic_demo,demo,preview.txt)
	$(call run_pic_demo,demo_page_safe,preview.txt)
	@echo
	@echo "No PIC16F628A simulado pelo gpsim, os dois programas desenham no LCD:"
	@echo
	@cat $(FIRMWARE_DIR)/demo.lcd.txt
	@echo
	@echo "Grave no PIC: $(FIRMWARE_DIR)/demo.hex (ou demo_page_safe.hex)"
endif

# firmware/avr/demo.c for an ATmega328P with PICTURE's bytes in flash (imagem.h, written by
# --format arduino), in $(BUILD_DIR)/firmware/avr/: demo.elf and demo.hex. OPTIONS go to
# velabrin-convert as for make firmware (--decimal, --invert, --name is not for the demo):
#     make firmware-avr PICTURE=foto.bmp OPTIONS=--invert
# It then runs on simavr's simulated ATmega328P, and the LCD there must show what --preview shows.
# TEXT as for make firmware: texto.elf and texto.hex write it with our small font's tables
# (fonte.h, written by --font --format arduino). ANIMATION (and DELTA=1) as for make firmware:
# firmware/avr/animacao.c plays its frames (animacao.h, written by --frames --format arduino) in
# animacao.elf and animacao.hex.
AVR_CFLAGS := -mmcu=atmega328p -std=c99 -Os -Wall -Wextra -pedantic -Werror -DF_CPU=8000000UL

# Runs $(1).elf on the simulated ATmega328P (velabrin-avr-lcd $(2)), fails unless the display
# ($(5)) showed what --preview wrote in $(4), then shows the screen ($(3)) and the program's size.
define show_avr_run
	@cd $(AVR_FIRMWARE_DIR) && \
	    $(FIRMWARE_BIN)/velabrin-avr-lcd $(2) $(1).elf > $(3) && \
	    cmp -s $(3) $(4) || { \
	        echo "No simavr, $(1).elf não desenhou o que velabrin-convert --preview mostra;"; \
	        echo "o $(5) simulado está em $(AVR_FIRMWARE_DIR)/$(3)"; exit 1; }
	@echo
	@echo "No ATmega328P simulado pelo simavr, o programa desenha no $(5):"
	@echo
	@cat $(AVR_FIRMWARE_DIR)/$(3)
	@echo
	@avr-size $(AVR_FIRMWARE_DIR)/$(1).elf
	@echo "Grave no ATmega328P: $(AVR_FIRMWARE_DIR)/$(1).hex"
endef

ifdef ANIMATION
firmware-avr: firmware-deps build $(AVR_FIRMWARE_DIR)/animacao.preview.txt
	$(call convert_animation,$(AVR_FIRMWARE_DIR)/animacao.h,--format arduino)
	avr-gcc $(AVR_CFLAGS) $(if $(DELTA),-DMUDANCAS) -I $(AVR_FIRMWARE_DIR) \
	    -o $(AVR_FIRMWARE_DIR)/animacao.elf firmware/avr/animacao.c
	avr-objcopy -O ihex -j .text -j .data $(AVR_FIRMWARE_DIR)/animacao.elf \
	    $(AVR_FIRMWARE_DIR)/animacao.hex
	@cd $(AVR_FIRMWARE_DIR) && \
	    $(FIRMWARE_BIN)/velabrin-avr-lcd --quadros animacao.preview.txt animacao.elf \
	        > animacao.lcd.txt || { \
	        echo "No simavr, animacao.elf não mostrou cada quadro de velabrin-convert --frames"; \
	        echo "--preview pelo tempo dele; o LCD a cada fim de quadro está em"; \
	        echo "$(AVR_FIRMWARE_DIR)/animacao.lcd.txt"; exit 1; }
	@echo
	@echo "No ATmega328P simulado pelo simavr, o programa mostrou cada quadro pelo tempo dele e"
	@echo "voltou ao primeiro (o LCD a cada fim de quadro: $(AVR_FIRMWARE_DIR)/animacao.lcd.txt)."
	@avr-size $(AVR_FIRMWARE_DIR)/animacao.elf
	@echo "Grave no ATmega328P: $(AVR_FIRMWARE_DIR)/animacao.hex"
else ifdef TEXT
firmware-avr: firmware-deps build $(AVR_FIRMWARE_DIR)/texto.h
	$(FIRMWARE_BIN)/velabrin-convert --font pequena --format arduino -o $(AVR_FIRMWARE_DIR)/fonte.h
	$(FIRMWARE_BIN)/velabrin-convert --text="$$FIRMWARE_TEXT" --preview \
	    -o $(AVR_FIRMWARE_DIR)/texto.preview.txt
	avr-gcc $(AVR_CFLAGS) -DTEXTO -I $(AVR_FIRMWARE_DIR) -o $(AVR_FIRMWARE_DIR)/texto.elf \
	    firmware/avr/demo.c
	avr-objcopy -O ihex -j .text -j .data $(AVR_FIRMWARE_DIR)/texto.elf $(AVR_FIRMWARE_DIR)/texto.hex
	$(call show_avr_run,texto,,texto.lcd.txt,texto.preview.txt,LCD)
else
firmware-avr: firmware-deps build
	mkdir -p $(AVR_FIRMWARE_DIR)
	$(FIRMWARE_BIN)/velabrin-convert --format arduino $(OPTIONS) -o $(AVR_FIRMWARE_DIR)/imagem.h \
	    $(FIRMWARE_PICTURE)
	$(FIRMWARE_BIN)/velabrin-convert --preview $(filter --invert,$(OPTIONS)) \
	    -o $(AVR_FIRMWARE_DIR)/preview.txt $(FIRMWARE_PICTURE)
	avr-gcc $(AVR_CFLAGS) -I $(AVR_FIRMWARE_DIR) -o $(AVR_FIRMWARE_DIR)/demo.elf firmware/avr/demo.c
	avr-objcopy -O ihex -j .text -j .data $(AVR_FIRMWARE_DIR)/demo.elf $(AVR_FIRMWARE_DIR)/demo.hex
	$(call show_avr_run,demo,,demo.lcd.txt,preview.txt,LCD)
endif

# firmware/avr/oled.c for an ATmega328P and a 128 × 64 OLED with PICTURE's bytes in flash, in
# $(BUILD_DIR)/firmware/avr/: oled.elf and oled.hex. OLED=sh1106-128x64 builds it for the SH1106
# (page addressing from column 2) instead of the SSD1306; OPTIONS go to velabrin-convert as for
# make firmware-avr:
#     make firmware-avr-oled PICTURE=foto.bmp OPTIONS=--invert OLED=sh1106-128x64
# It then runs on simavr's simulated ATmega328P, and the OLED there must show what --preview
# shows for the display.
OLED ?= ssd1306-128x64
OLED_DEFINES := $(if $(filter sh1106-%,$(OLED)),-DSH1106)

firmware-avr-oled: firmware-deps build
	mkdir -p $(AVR_FIRMWARE_DIR)
	$(FIRMWARE_BIN)/velabrin-convert --display $(OLED) --format arduino $(OPTIONS) \
	    -o $(AVR_FIRMWARE_DIR)/imagem.h $(FIRMWARE_PICTURE)
	$(FIRMWARE_BIN)/velabrin-convert --display $(OLED) --preview $(filter --invert,$(OPTIONS)) \
	    -o $(AVR_FIRMWARE_DIR)/oled.preview.txt $(FIRMWARE_PICTURE)
	avr-gcc $(AVR_CFLAGS) $(OLED_DEFINES) -I $(AVR_FIRMWARE_DIR) -o $(AVR_FIRMWARE_DIR)/oled.elf \
	    firmware/avr/oled.c
	avr-objcopy -O ihex -j .text -j .data $(AVR_FIRMWARE_DIR)/oled.elf $(AVR_FIRMWARE_DIR)/oled.hex
	$(call show_avr_run,oled,--display $(OLED),oled.screen.txt,oled.preview.txt,OLED)

# The tests run what --format micropython writes in MicroPython itself, its WebAssembly port on
# Node.js, with the framebuf a firmware draws with. npm installs the exact package that
# tests/micropython/package-lock.json names, checked against the registry's sha512 there and with
# no install scripts, into the build folder. The Node.js that comes with npm does (Debian's npm
# pulls in Debian's Node.js, and would clash with one from NodeSource, which brings its own npm).
# A machine that cannot reach the registry is told so, and the tests that need it are skipped
# with that reason (micropython-unavailable.txt).
MICROPYTHON_DIR := $(abspath $(BUILD_DIR))/micropython
MICROPYTHON_LOCK := tests/micropython/package.json tests/micropython/package-lock.json
# An unreachable registry is known in seconds, not after npm's minutes of retries.
MICROPYTHON_NPM_FETCH := --fetch-timeout=60000 --fetch-retries=1 --fetch-retry-maxtimeout=10000

micropython-deps: $(MICROPYTHON_DIR)/node_modules/.package-lock.json

$(MICROPYTHON_DIR)/node_modules/.package-lock.json: $(MICROPYTHON_LOCK)
	$(if $(shell command -v npm 2>/dev/null),,$(call install_missing,npm))
	mkdir -p $(MICROPYTHON_DIR)
	rm -f $(MICROPYTHON_DIR)/micropython-unavailable.txt
	cp $(MICROPYTHON_LOCK) $(MICROPYTHON_DIR)/
	@cd $(MICROPYTHON_DIR) && \
	if ! npm ci --ignore-scripts --no-audit --no-fund $(MICROPYTHON_NPM_FETCH); then \
	    registry=$$(npm config get registry); \
	    if npm ping $(MICROPYTHON_NPM_FETCH) >/dev/null 2>&1; then \
	        echo "npm ci failed although $$registry answers: see its error above."; exit 1; \
	    fi; \
	    echo "The npm registry $$registry cannot be reached, so MicroPython was not installed" \
	        "and its tests will be skipped." | tee micropython-unavailable.txt; \
	fi

# $(WEB_DIR)/velabrin.html: one file with the engine, its script and its style inside, that
# opens from disk in any browser and reaches no network.
web: web-deps
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_DIR) -DCMAKE_BUILD_TYPE=MinSizeRel
	$(WEB_ENV) cmake --build $(WEB_DIR) -j $(JOBS)
	@echo "A página: $(abspath $(WEB_DIR))/velabrin.html ($$(wc -c < $(WEB_DIR)/velabrin.html) bytes)"

# The page opened from disk in headless Chromium and used as a person would, its every output
# compared byte for byte with velabrin-convert's; screenshots in $(WEB_DIR)/screenshots/.
test-web: web-test-deps web build
	$(WEB_PYTHON) tests/web/web_test.py --page $(WEB_DIR)/velabrin.html \
	    --convert $(BUILD_DIR)/bin/velabrin-convert --screenshots $(WEB_DIR)/screenshots

# The whole suite again under AddressSanitizer, LeakSanitizer and UBSan, in a folder of its own.
# Every report stops the run. Should a library we do not own (Qt, fontconfig) leak, list it in
# .ci/lsan.supp, read when it exists, rather than switching leak detection off.
LSAN_SUPPRESSIONS := $(wildcard $(CURDIR)/.ci/lsan.supp)
SANITIZE_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
SANITIZE_ENV := ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
    LSAN_OPTIONS=print_suppressions=0$(if $(LSAN_SUPPRESSIONS),:suppressions=$(LSAN_SUPPRESSIONS)) \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

test-sanitize: test-deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug \
	    -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" \
	    -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE_FLAGS)" \
	    -DCMAKE_SHARED_LINKER_FLAGS="$(SANITIZE_FLAGS)" \
	    -DCMAKE_MODULE_LINKER_FLAGS="$(SANITIZE_FLAGS)"
	$(SANITIZE_ENV) cmake --build $(SANITIZE_DIR) -j $(JOBS)
	$(SANITIZE_ENV) ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# The System Info launcher built for Windows with mingw-w64 and tested under Wine against the
# real registry, in a folder of its own with its own Wine prefix ($(WINDOWS_DIR)/wineprefix).
# Only the launcher is built: there is no Qt for Windows here.
test-windows: windows-deps
	cmake -S . -B $(WINDOWS_DIR) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake
	cmake --build $(WINDOWS_DIR) -j $(JOBS)
	ctest --test-dir $(WINDOWS_DIR) --output-on-failure -j $(JOBS)

# libFuzzer on the bitmap decoder, on the code reader, on our inflater against zlib and on font
# files through FreeType: first every seed in fuzz/corpus (fuzz/code_corpus, fuzz/inflate_corpus,
# fuzz/font_corpus) must pass, then new inputs are searched for FUZZ_SECONDS each. What it finds
# goes to $(FUZZ_DIR)/corpus ($(FUZZ_DIR)/code_corpus, ...), never into the checked-in seeds; an
# input that crashes is kept as $(FUZZ_DIR)/crash-* and fails the target.
# NDEBUG stays off and libstdc++ checks its indices, so an out-of-range pixel or palette index
# stops the run even where it lands inside memory that AddressSanitizer sees as valid.
FUZZ_CXX_FLAGS := -O2 -g -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS
FUZZ_OPTIONS := -rss_limit_mb=2048 -timeout=30 -artifact_prefix=$(FUZZ_DIR)/
FUZZ_ENV := UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Generated assembler runs to 9 KB and more when commented; pictures need far less to reach
# every layout. A decoder may take up to 96 MiB of working memory (a progressive JPEG's
# coefficients) when a header declares a large picture, and no more.
BITMAP_FUZZ_OPTIONS := $(FUZZ_OPTIONS) -malloc_limit_mb=128 -max_len=4096
CODE_FUZZ_OPTIONS := $(FUZZ_OPTIONS) -malloc_limit_mb=64 -max_len=16384
# A few kilobytes of plain data, repeated, or of stream reach every kind of block and a whole
# window back; the output stops at 256 KiB.
INFLATE_FUZZ_OPTIONS := $(FUZZ_OPTIONS) -malloc_limit_mb=64 -max_len=8192
# A font file inflates to 32 MiB at most and FreeType works within 64 MiB; a few kilobytes reach
# every table of a small font.
FONT_FUZZ_OPTIONS := $(FUZZ_OPTIONS) -malloc_limit_mb=128 -max_len=8192
FUZZ_FAILED := { echo "The fuzzer failed; the input it kept is in $(FUZZ_DIR)/ (crash-*, leak-*, timeout-*, oom-*)."; exit 1; }

fuzz: fuzz-deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DVELABRIN_FUZZ=ON -DBUILD_TESTING=OFF \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(FUZZ_CXX_FLAGS)"
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target bitmap_fuzzer code_reader_fuzzer inflater_fuzzer \
	    font_file_fuzzer
	$(FUZZ_ENV) $(FUZZ_DIR)/bin/bitmap_fuzzer $(BITMAP_FUZZ_OPTIONS) -runs=0 fuzz/corpus
	$(FUZZ_ENV) $(FUZZ_DIR)/bin/code_reader_fuzzer $(CODE_FUZZ_OPTIONS) -runs=0 fuzz/code_corpus
	$(FUZZ_ENV) $(FUZZ_DIR)/bin/inflater_fuzzer $(INFLATE_FUZZ_OPTIONS) -runs=0 fuzz/inflate_corpus
	$(FUZZ_ENV) $(FUZZ_DIR)/bin/font_file_fuzzer $(FONT_FUZZ_OPTIONS) -runs=0 fuzz/font_corpus
	mkdir -p $(FUZZ_DIR)/corpus $(FUZZ_DIR)/code_corpus $(FUZZ_DIR)/inflate_corpus \
	    $(FUZZ_DIR)/font_corpus
	@echo "Fuzzing each for $(FUZZ_SECONDS) seconds (FUZZ_SECONDS=...)"
	@$(FUZZ_ENV) $(FUZZ_DIR)/bin/bitmap_fuzzer $(BITMAP_FUZZ_OPTIONS) -max_total_time=$(FUZZ_SECONDS) \
	    -print_final_stats=1 $(FUZZ_DIR)/corpus fuzz/corpus || \
	    $(FUZZ_FAILED)
	@$(FUZZ_ENV) $(FUZZ_DIR)/bin/code_reader_fuzzer $(CODE_FUZZ_OPTIONS) -max_total_time=$(FUZZ_SECONDS) \
	    -print_final_stats=1 $(FUZZ_DIR)/code_corpus fuzz/code_corpus || \
	    $(FUZZ_FAILED)
	@$(FUZZ_ENV) $(FUZZ_DIR)/bin/inflater_fuzzer $(INFLATE_FUZZ_OPTIONS) -max_total_time=$(FUZZ_SECONDS) \
	    -print_final_stats=1 $(FUZZ_DIR)/inflate_corpus fuzz/inflate_corpus || \
	    $(FUZZ_FAILED)
	@$(FUZZ_ENV) $(FUZZ_DIR)/bin/font_file_fuzzer $(FONT_FUZZ_OPTIONS) -max_total_time=$(FUZZ_SECONDS) \
	    -print_final_stats=1 $(FUZZ_DIR)/font_corpus fuzz/font_corpus || \
	    $(FUZZ_FAILED)

bench: bench-deps web-test-deps web configure
	cmake -S . -B $(BUILD_DIR)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target velabrin-bench velabrin-process-bench \
	    velabrin-window-bench
	-$(BUILD_DIR)/bin/velabrin-process-bench
	$(BUILD_DIR)/bin/velabrin-bench
	-if command -v xvfb-run >/dev/null 2>&1; then \
	    xvfb-run -a -s '-screen 0 1280x1024x24' $(BUILD_DIR)/bin/velabrin-window-bench; \
	else \
	    $(BUILD_DIR)/bin/velabrin-window-bench; \
	fi
	-$(WEB_PYTHON) bench/web_page_bench.py $(WEB_DIR)/velabrin.html

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) $(WINDOWS_DIR) $(WEB_DIR)
