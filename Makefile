# SPDX-License-Identifier: MIT
# Entry points: make run, make check (see README). Each target installs the
# Debian packages it needs (as root; otherwise it prints the apt-get line).
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
CROSS_BUILD ?= build-armhf
I386_BUILD ?= build-i386
WINDOWS_BUILD ?= build-windows
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
GENERATOR ?= -G Ninja
# More settings for every build made here (CI: -DVESKAR_WERROR=ON).
CMAKE_FLAGS ?=
# How every target runs a suite; a build without tests fails it.
CTEST = ctest --output-on-failure --no-tests=error -j$(JOBS)

# Debian packages, one list per purpose.
# Building the program (make run, make build, make install).
BUILD_PACKAGES := g++ cmake ninja-build
# The everyday suite (make check, make sanitize, make exhaustive): add here,
# a line per purpose, whatever a test of the suite needs.
TEST_PACKAGES := $(BUILD_PACKAGES)
TEST_PACKAGES += libgtest-dev pkg-config
TEST_PACKAGES += libvterm-dev
TEST_PACKAGES += libmpfr-dev
TEST_PACKAGES += tmux
TEST_PACKAGES += cups-daemon cups-client cups-bsd
TEST_PACKAGES += xterm rxvt-unicode stterm xvfb xdotool
# xwd: what rxvt-unicode shows of its cursor (it answers nothing about it).
TEST_PACKAGES += x11-apps
# alacritty: its keypad Enter (drawn with software GL under Xvfb).
TEST_PACKAGES += alacritty
# A resize at each terminal that changes its rows its own way: mlterm; vim's
# and neovim's :terminal and mosh, inside tmux; the screen read back as the
# text a mouse selects (xsel).
# mlterm? : only where the release has it (trixie has none; its tests skip).
TEST_PACKAGES += mlterm? vim neovim mosh xsel
# The large terminals of the same resize tests (make check-big-terminals).
BIG_TERMINAL_PACKAGES := $(TEST_PACKAGES) kitty konsole
LINT_PACKAGES := $(BUILD_PACKAGES) clang-tidy clang-format
FUZZ_PACKAGES := $(BUILD_PACKAGES) clang
# clang's runtime (libFuzzer, the sanitizers) is named after clang's major
# version, which differs between releases (14 on bookworm, 19 on trixie): it
# is installed after clang, under the name of the clang++ that came.
CLANG_MAJOR = $$(clang++ --version | sed -n '1s/.*clang version \([0-9]*\).*/\1/p')
install-clang-runtime = @tools/install-packages.sh libclang-rt-$(CLANG_MAJOR)-dev
BENCH_PACKAGES := $(BUILD_PACKAGES) libbenchmark-dev time
# The scripts of bench/: instruction counts, and the comparison with gp.
BENCH_PACKAGES += valgrind pari-gp
PACKAGE_PACKAGES := $(BUILD_PACKAGES) dpkg-dev lintian man-db groff-base mandoc
# A fresh Debian SUITE in a chroot (make chroot-check).
CHROOT_PACKAGES := debootstrap git
# The armhf cross build run under qemu-user (make cross); its libraries come
# from the armhf architecture of the same archive.
CROSS_PACKAGES := g++-arm-linux-gnueabihf qemu-user googletest cmake ninja-build pkg-config
CROSS_ARCH_PACKAGES := libc6:armhf libstdc++6:armhf libvterm-dev:armhf libmpfr-dev:armhf
# The i386 build (make i386): the cross compiler and the i386 libraries of the
# archive; the tests run as they are (an x86-64 kernel runs 32-bit programs).
I386_PACKAGES := g++-i686-linux-gnu googletest cmake ninja-build pkg-config
I386_ARCH_PACKAGES := libc6:i386 libstdc++6:i386 libvterm-dev:i386 libmpfr-dev:i386
# The Windows program cross-built with mingw-w64 (make windows), its suite run
# under wine (make windows-check); GoogleTest built from its sources there.
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix cmake ninja-build
WINDOWS_TEST_PACKAGES := $(WINDOWS_PACKAGES) googletest wine wine64 tmux

.PHONY: all run check check-big-terminals deps configure build test exhaustive sanitize tsan fuzz bench install package package-build dist lint cross i386 windows windows-check chroot-check clean

all: build

# $(call install-packages,LIST): installs what of LIST is missing (as root;
# otherwise prints the apt-get line and fails).
# A name ending in ? is wanted where the archive has it (no glob: set -f).
define install-packages
@set -f; tools/install-packages.sh $(1)
endef

# $(call add-architecture,ARCH): lets the package system install ARCH's
# libraries beside the machine's own.
define add-architecture
@dpkg --print-foreign-architectures | grep -qx $(1) || \
  { [ "$$(id -u)" = 0 ] && dpkg --add-architecture $(1); } || \
  { echo "run as root: dpkg --add-architecture $(1)" >&2; exit 1; }
endef

# Every package of every target, for a developer's machine.
deps:
	$(call install-packages,$(sort $(BIG_TERMINAL_PACKAGES) $(LINT_PACKAGES) $(FUZZ_PACKAGES) $(BENCH_PACKAGES) $(PACKAGE_PACKAGES)))
	$(install-clang-runtime)

# $(call configure-build,DIR,FLAGS): configures DIR again whenever FLAGS
# differ from the last ones or a package was installed or removed since, so
# that a test dependency that arrived later is found and new flags take
# effect (a setting once given stays in the cache until given another value).
# Ninja when there is no build yet; an existing build keeps its generator.
define configure-build
@stamp=$(1)/make-configure.flags; \
if [ -f $(1)/CMakeCache.txt ]; then generator=""; else generator="$(GENERATOR)"; fi; \
if [ ! -f $$stamp ] || [ "$$(cat $$stamp)" != $(call shell-quote,$(2)) ] || [ /var/lib/dpkg/status -nt $$stamp ]; then \
  printf 'cmake -S . -B %s %s%s\n' $(1) "$${generator:+$$generator }" $(call shell-quote,$(2)); \
  cmake -S . -B $(1) $$generator $(2) && printf '%s\n' $(call shell-quote,$(2)) > $$stamp; \
fi
endef
# $(call shell-quote,TEXT): TEXT as one word of sh.
shell-quote = '$(subst ','\'',$(1))'

configure:
	$(call configure-build,$(BUILD),$(CMAKE_FLAGS))

build: configure
	cmake --build $(BUILD) --parallel $(JOBS)

# The build's messages go to standard error: standard output is the program's.
run:
	$(call install-packages,$(BUILD_PACKAGES))
	@$(MAKE) --no-print-directory configure >&2
	@cmake --build $(BUILD) --parallel $(JOBS) --target veskar >&2
	@./$(BUILD)/veskar

# Zero tests is a failure (the suite was not built), never a pass.
check:
	$(call install-packages,$(TEST_PACKAGES))
	$(MAKE) --no-print-directory build
	@cat $(BUILD)/test-suite.txt 2>/dev/null || echo "Test suite: not configured (BUILD_TESTING is off)"
	@echo "cd $(BUILD) && $(CTEST) -LE exhaustive -E '^BigTerminals/'"; \
	status=0; (cd $(BUILD) && $(CTEST) -LE exhaustive -E '^BigTerminals/') || status=$$?; \
	tools/skip-reasons.sh $(BUILD); exit $$status

test: check

# The resize tests at kitty and konsole, whose packages are large (Qt and KDE
# libraries for konsole), drawn with software GL under Xvfb.
check-big-terminals:
	$(call install-packages,$(BIG_TERMINAL_PACKAGES))
	$(MAKE) --no-print-directory build
	cd $(BUILD) && $(CTEST) -R '^BigTerminals/'

# The exhaustive proofs take minutes; they run only with VESKAR_EXHAUSTIVE set.
exhaustive:
	$(call install-packages,$(TEST_PACKAGES))
	$(MAKE) --no-print-directory build
	cd $(BUILD) && VESKAR_EXHAUSTIVE=1 $(CTEST) -L exhaustive

sanitize:
	$(call install-packages,$(TEST_PACKAGES))
	$(call configure-build,$(ASAN_BUILD),-DVESKAR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS))
	cmake --build $(ASAN_BUILD) --parallel $(JOBS)
	cd $(ASAN_BUILD) && $(CTEST) -LE exhaustive

# The pipe writer's two threads and the printer tests under ThreadSanitizer:
# only the program and the binary of those tests are built.
TSAN_TESTS := PipeWriter|PrinterDevice|PrinterCommand|FailingCommand
tsan:
	$(call install-packages,$(TEST_PACKAGES))
	$(call configure-build,$(TSAN_BUILD),-DVESKAR_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS))
	cmake --build $(TSAN_BUILD) --parallel $(JOBS) --target veskar posix_tests
	cd $(TSAN_BUILD) && TSAN_OPTIONS=halt_on_error=1 $(CTEST) -R '$(TSAN_TESTS)'

# libFuzzer targets (fuzz/) in a clang build of their own, FUZZ_SECONDS each.
fuzz:
	$(call install-packages,$(FUZZ_PACKAGES))
	$(install-clang-runtime)
	$(call configure-build,$(FUZZ_BUILD),-DCMAKE_CXX_COMPILER=clang++ -DVESKAR_FUZZ=ON -DBUILD_TESTING=OFF $(CMAKE_FLAGS))
	cmake --build $(FUZZ_BUILD) --parallel $(JOBS) --target fuzz_targets
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench:
	$(call install-packages,$(BENCH_PACKAGES))
	$(MAKE) --no-print-directory build
	cmake --build $(BUILD) --parallel $(JOBS) --target benchmarks
	for b in $(BUILD)/bench_*; do [ ! -x "$$b" ] || "$$b" || exit 1; done
	bench/worst_problems.sh $(BUILD)/veskar
	bench/against_gp.sh $(BUILD)/veskar

# The stripped program, its man page and its copyright file under PREFIX
# (GNU install directories; DESTDIR is honoured). Only what is installed is
# built, with the packages make run needs: not the suite.
install:
	$(call install-packages,$(BUILD_PACKAGES))
	@$(MAKE) --no-print-directory configure
	cmake --build $(BUILD) --parallel $(JOBS) --target veskar docs
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

# A Debian package of the same files under /usr,
# $(PACKAGE_BUILD)/veskar_<version>_<arch>.deb, checked by lintian. Built as
# the distribution builds its own, with every hardening flag dpkg-buildflags
# gives (CMake reads neither CPPFLAGS nor LDFLAGS by itself), and
# reproducibly: every time stamp in it is the last commit's, read from git in
# a checkout and from packaging/commit-time in a release archive (git archive
# writes it there), so that both give the same bytes; elsewhere the
# changelog's date.
PACKAGE_BUILD ?= build-package
export DEB_BUILD_MAINT_OPTIONS ?= hardening=+all
SOURCE_DATE_EPOCH ?= $(shell { [ -e .git ] && git log -1 --format=%ct 2>/dev/null; } || \
  grep -x '[0-9][0-9]*' packaging/commit-time || \
  date -d "$$(sed -n 's/^ -- .*>  //p' packaging/changelog.in)" +%s)
PACKAGE_FLAGS = -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_CXX_FLAGS="$(shell dpkg-buildflags --get CPPFLAGS 2>/dev/null) $(shell dpkg-buildflags --get CXXFLAGS 2>/dev/null)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(shell dpkg-buildflags --get LDFLAGS 2>/dev/null)" $(CMAKE_FLAGS)
package:
	$(call install-packages,$(PACKAGE_PACKAGES))
	$(MAKE) --no-print-directory package-build
	cd $(PACKAGE_BUILD) && rm -f veskar_*.deb && SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH) cpack -G DEB
	@echo "lintian -I --pedantic $(PACKAGE_BUILD)/veskar_*.deb"; \
	tags=$$(lintian -I --pedantic --fail-on error,warning $(PACKAGE_BUILD)/veskar_*.deb) || failed=1; \
	[ -z "$$tags" ] || printf '%s\n' "$$tags"; \
	if [ -n "$${failed-}" ] || printf '%s\n' "$$tags" | grep -v ': binary-has-unneeded-section ' | grep -q .; then \
	  echo "lintian: the package has a tag beyond the compiler's .comment section" >&2; exit 1; fi

# A make of its own, so that dpkg-buildflags (just installed) is there when
# the flags are computed.
package-build:
	$(call configure-build,$(PACKAGE_BUILD),$(PACKAGE_FLAGS))
	cmake --build $(PACKAGE_BUILD) --parallel $(JOBS)

# The release a distribution fetches: veskar-VERSION.tar.gz of the last
# commit (the tracked files only; the version is project()'s in
# CMakeLists.txt), its time stamps the commit's, so that the same commit
# always gives the same archive.
VERSION = $(shell sed -n 's/^project.veskar VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
dist:
	@if [ ! -e .git ]; then echo "make dist: not a git checkout; a release is made from one" >&2; exit 1; fi; \
	if [ -n "$$(git status --porcelain --untracked-files=no)" ]; then \
	  echo "make dist: tracked files have changes that are not committed; the archive is of the last commit" >&2; \
	  exit 1; fi
	git archive --format=tar.gz --prefix=veskar-$(VERSION)/ -o veskar-$(VERSION).tar.gz HEAD
	@echo "veskar-$(VERSION).tar.gz"

# armhf (32 bits, long double a double, char unsigned) built with the cross
# compiler; the unit tests, the terminal tests and the transcripts run under
# qemu-user.
cross:
	$(call add-architecture,armhf)
	$(call install-packages,$(CROSS_PACKAGES) $(CROSS_ARCH_PACKAGES))
	$(call configure-build,$(CROSS_BUILD),-DCMAKE_TOOLCHAIN_FILE=cmake/armhf.cmake $(CMAKE_FLAGS))
	cmake --build $(CROSS_BUILD) --parallel $(JOBS) --target unit_tests
	cd $(CROSS_BUILD) && $(CTEST) -LE exhaustive

# 32-bit x86 (float and double in SSE2, long double the x87 unit's): the unit
# tests, the terminal tests and the transcripts, run natively.
i386:
	$(call add-architecture,i386)
	$(call install-packages,$(TEST_PACKAGES) $(I386_PACKAGES) $(I386_ARCH_PACKAGES))
	$(call configure-build,$(I386_BUILD),-DCMAKE_TOOLCHAIN_FILE=cmake/i386.cmake $(CMAKE_FLAGS))
	cmake --build $(I386_BUILD) --parallel $(JOBS) --target unit_tests
	cd $(I386_BUILD) && $(CTEST) -LE exhaustive

# x86-64 Windows: $(WINDOWS_BUILD)/veskar.exe, one file, every library linked in.
windows:
	$(call install-packages,$(WINDOWS_PACKAGES))
	$(call configure-build,$(WINDOWS_BUILD),-DCMAKE_TOOLCHAIN_FILE=cmake/windows.cmake $(CMAKE_FLAGS))
	cmake --build $(WINDOWS_BUILD) --parallel $(JOBS) --target veskar
	@echo "$(WINDOWS_BUILD)/veskar.exe"

# Its suite under wine, in a prefix of its own in the build (made at the first
# run), wine's messages off. The prefix's server is stopped at the end.
WINDOWS_PREFIX = $(abspath $(WINDOWS_BUILD))/wine-prefix
windows-check:
	$(call install-packages,$(WINDOWS_TEST_PACKAGES))
	$(call configure-build,$(WINDOWS_BUILD),-DCMAKE_TOOLCHAIN_FILE=cmake/windows.cmake $(CMAKE_FLAGS))
	cmake --build $(WINDOWS_BUILD) --parallel $(JOBS) --target veskar unit_tests
	@export WINEPREFIX=$(WINDOWS_PREFIX) WINEDEBUG=-all; \
	[ -d "$$WINEPREFIX/drive_c" ] || wineboot -i >/dev/null 2>&1 || { echo "wine: the prefix $$WINEPREFIX could not be made" >&2; exit 1; }; \
	status=0; (cd $(WINDOWS_BUILD) && $(CTEST) -L windows) || status=$$?; \
	wineserver -k 2>/dev/null; exit $$status

# The last commit tried as a newcomer on a fresh SUITE (trixie, bookworm, ...):
# make run with the README's session, then make check, in a minbase chroot
# with only make and git (tools/chroot-check.sh; AS_USER=1 also as a user).
SUITE ?= trixie
chroot-check:
	$(call install-packages,$(CHROOT_PACKAGES))
	tools/chroot-check.sh $(SUITE)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(CROSS_BUILD) $(I386_BUILD) $(PACKAGE_BUILD) $(WINDOWS_BUILD)

# clang-tidy (checks in .clang-tidy) over the program's sources (the Windows
# host's are not in this build: they need the Windows headers), and the
# clang-format style (.clang-format) over every C++ file. clang-tidy's findings
# go to standard output; its standard error only counts suppressed warnings.
lint:
	$(call install-packages,$(LINT_PACKAGES))
	$(MAKE) --no-print-directory build
	ls src/*/*.cpp src/main.cpp | grep -v '^src/win32/' | xargs -P $(JOBS) -n 1 clang-tidy -p $(BUILD) --quiet 2>/dev/null
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
