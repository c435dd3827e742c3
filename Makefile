# Entry points: make run, make check (see README).
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
GENERATOR := -G Ninja
PREFIX ?= /usr/local

# Debian packages the build and the tests need.
PACKAGES := cmake ninja-build g++ clang-tidy clang-format libgtest-dev libbenchmark-dev tmux pkg-config libvterm-dev \
  clang libclang-rt-14-dev dpkg-dev man-db groff-base time cups-daemon cups-client cups-bsd

.PHONY: all run check deps configure build test exhaustive sanitize fuzz bench install package lint clean

all: build

deps:
	@missing=""; for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; \
	  else echo "missing packages; run: sudo apt-get install -y$$missing"; exit 1; fi; \
	fi

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(GENERATOR)

configure: $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD)

run: build
	./$(BUILD)/veskar

check: deps build
	cd $(BUILD) && ctest --output-on-failure -j$$(nproc) -LE exhaustive

exhaustive: build
	cd $(BUILD) && ctest --output-on-failure -L exhaustive

sanitize: deps
	cmake -S . -B $(ASAN_BUILD) $(GENERATOR) -DVESKAR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(ASAN_BUILD)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j$$(nproc) -LE exhaustive

# libFuzzer targets (fuzz/) in a clang build of their own, FUZZ_SECONDS each.
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) $(GENERATOR) -DCMAKE_CXX_COMPILER=clang++ -DVESKAR_FUZZ=ON -DVESKAR_TESTS=OFF
	cmake --build $(FUZZ_BUILD) --target fuzz_targets
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: build
	cmake --build $(BUILD) --target benchmarks
	for b in $(BUILD)/bench_*; do [ -x "$$b" ] && "$$b"; done

# bin/veskar and share/man/man1/veskar.1 under PREFIX (DESTDIR is honoured).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package of the same files under /usr: $(BUILD)/veskar_<version>_<arch>.deb.
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)

# clang-tidy (checks in .clang-tidy) over the program's sources, and the
# clang-format style (.clang-format) over every C++ file. clang-tidy's findings
# go to standard output; its standard error only counts suppressed warnings.
lint: deps build
	ls src/console/*.cpp src/factoring/*.cpp src/main.cpp | xargs -P $$(nproc) -n 1 clang-tidy -p $(BUILD) --quiet 2>/dev/null
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
