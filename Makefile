# Two commands for a fresh Debian machine:
#   make run    install what is missing, build, start the program
#   make test   install what is missing, build, run every test (the window tests on an X server
#               of their own)
BUILD ?= build
VERSION := $(shell bash -c '. scripts/lib/common.sh && echo $$vantrel_version')
CMAKE_FLAGS ?=
# Where `make install` puts the program: for the user who runs it, unless told otherwise.
PREFIX ?= $(HOME)/.local

FUZZ_SECONDS ?= 60

.PHONY: setup build run install uninstall test test-fresh test-sanitize test-windows windows bench \
  reproducible reproducible-full check-buildinfo linux test-linux test-file-managers test-wayland \
  release \
  screenshot-installer \
  bench-windows fuzz screenshot format format-check clean

setup:
	@bash scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$$(nproc)

run: build
	./$(BUILD)/vantrel_gui

# LOCALE=zh_CN.UTF-8 runs them in that locale (made for the build when the system lacks it).
LOCALE ?=
test: build
	bash scripts/test/run.sh "$(BUILD)" $(LOCALE)

# The program in PREFIX/lib/vantrel, with its desktop entry, icons and AppStream file.
install: build
	cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# Removes exactly what `make install PREFIX=...` put there.
uninstall:
	cmake -DPREFIX="$(PREFIX)" -P cmake/uninstall.cmake

# `make test` as a new user runs it: a minimal Debian of release DEBIAN (13 unless told, or 12;
# debootstrap, plus git and make) in $(BUILD)/fresh, a fresh clone of the committed HEAD, as root
# in a chroot.
DEBIAN ?= 13
test-fresh:
	bash scripts/test/fresh.sh "$(BUILD)" $(DEBIAN)

# The whole test suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: setup
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE=ON
	cmake --build build-asan -j$$(nproc)
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  bash scripts/test/run.sh build-asan

# The Windows program as a portable folder, build-win/dist/vantrel (cross-built with mingw-w64).
windows:
	bash scripts/release/windows.sh build-win OFF

# The releases built again as another machine would (a clone of the same commit in another
# folder, another home, user, host name, locale, umask and number of jobs) and compared byte for
# byte with build-win and build-linux: every download and every file inside it. Tcl/Tk, FFmpeg
# and tkdnd come from the cache both builds share, which the comparison names;
# reproducible-full gives the second build a cache of its own, so they are built again too.
reproducible:
	bash scripts/release/reproducible.sh build-win build-linux

reproducible-full:
	bash scripts/release/reproducible.sh --full build-win build-linux

# How this machine differs from the one that built a release: BUILDINFO=FILE names its BUILDINFO.
check-buildinfo:
	bash scripts/release/check-buildinfo.sh "$(BUILDINFO)"

# The downloadable Linux program as one tarball, build-linux/vantrel-VERSION-linux-x86_64.tar.xz:
# vantrel_gui with Tcl/Tk and tkdnd inside, built in a Debian 11 root (cached; needs root or
# sudo) so that it needs no C library newer than glibc 2.28.
linux:
	bash scripts/release/linux.sh build-linux

# The tarballs as users meet them: unpacked on freshly bootstrapped minimal Debian 13, 12 and 11
# systems (x86_64) and 13 and 11 (arm64, under qemu-user) without ffmpeg, Tcl, Tk or tkdnd (needs
# root or sudo), merging with the ffmpeg they carry (on 13, with an ffmpeg on PATH, which comes
# first), and on this machine beside planted Tcl code they must not use.
test-linux: linux
	bash scripts/test/linux-planted.sh build-linux/vantrel-$(VERSION)-linux-x86_64.tar.xz
	bash scripts/test/linux-release.sh 13 build-linux/vantrel-$(VERSION)-linux-x86_64.tar.xz --ffmpeg-on-path
	bash scripts/test/linux-release.sh 12 build-linux/vantrel-$(VERSION)-linux-x86_64.tar.xz
	bash scripts/test/linux-release.sh 11 build-linux/vantrel-$(VERSION)-linux-x86_64.tar.xz
	bash scripts/test/linux-release.sh 13/arm64 build-linux/vantrel-$(VERSION)-linux-arm64.tar.xz
	bash scripts/test/linux-release.sh 11/arm64 build-linux/vantrel-$(VERSION)-linux-arm64.tar.xz

# Every download in release/, with one SHA256SUMS and one BUILDINFO (after make windows and make
# linux).
release:
	bash scripts/release/gather.sh build-win build-linux release

# Drags from the file managers people use (GNOME Files, Dolphin, Thunar, Caja, Nemo, PCManFM,
# PCManFM-Qt, Xfe) onto the program built from source and the Linux download's program (after
# make linux), on an X server of its own; FILE_MANAGERS names some of them (their packages).
FILE_MANAGERS ?=
test-file-managers: build
	bash scripts/setup.sh file-managers
	bash scripts/test/file-managers.sh "$(BUILD)" build-linux/vantrel-$(VERSION)-linux-x86_64.tar.xz $(FILE_MANAGERS)

# The same drags on Wayland desktops, as GNOME's and KDE's default sessions are: GNOME Files,
# Dolphin, Thunar, Nemo and PCManFM-Qt as Wayland programs on a compositor of their own (sway,
# GNOME's mutter and KDE's KWin, side by side, each headless), the program under XWayland.
test-wayland: build
	bash scripts/setup.sh wayland
	bash scripts/test/wayland.sh "$(BUILD)" build-linux/vantrel-$(VERSION)-linux-x86_64.tar.xz $(FILE_MANAGERS)

# The Windows build's tests, run under Wine.
test-windows: setup
	bash scripts/test/windows.sh build-win

# Speed and memory: start-up against the toolkit's floor (and the one-file Linux program against
# it and against this build), idle CPU, merge overhead, a flooding tool, and drop-list parsing.
# In a build folder of their own, build-bench.
bench: setup
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_BENCH=ON $(CMAKE_FLAGS)
	cmake --build build-bench -j$$(nproc)
	bash scripts/release/linux.sh build-linux
	VANTREL_LINUX_PROGRAM=build-linux/dist/vantrel/vantrel_gui \
	  VANTREL_LINUX_TARBALLS="$$(ls build-linux/vantrel-*-linux-*.tar.xz 2>/dev/null)" \
	  bash scripts/bench/linux.sh build-bench

# The Windows build's start-up and merge under Wine against the toolkit's own shell and the tool
# run directly, each figure with its target.
bench-windows: setup
	bash scripts/bench/windows.sh build-win build-bench

# Runs every fuzz target for FUZZ_SECONDS each, starting from the seed corpus in fuzz/corpus.
fuzz:
	bash scripts/setup.sh fuzz
	CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_FUZZ=ON -DVANTREL_TESTS=OFF
	cmake --build build-fuzz -j$$(nproc) --target drop_list_fuzz settings_fuzz win_cmdline_fuzz
	bash scripts/test/fuzz.sh build-fuzz $(FUZZ_SECONDS)

screenshot: build
	bash scripts/test/screenshot.sh "$(BUILD)" docs/window.png 96
	bash scripts/test/screenshot.sh "$(BUILD)" docs/window-200.png 192

# The Windows installer's welcome page under Wine at code page 936 (after make windows).
screenshot-installer:
	bash scripts/test/screenshot-installer.sh build-win/vantrel-$(VERSION)-windows-x64-setup.exe \
	  docs/installer-wine-936.png

format:
	bash scripts/setup.sh format
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

# Fails when a source file is not formatted as .clang-format says (CI runs it).
format-check:
	bash scripts/setup.sh format
	clang-format --dry-run -Werror $$(git ls-files '*.cpp' '*.hpp')

# Never deletes through the fresh root's mounts: they are taken down first.
clean:
	bash scripts/test/fresh.sh --unmount "$(BUILD)" 12
	bash scripts/test/fresh.sh --unmount "$(BUILD)" 13
	rm -rf --one-file-system "$(BUILD)"
