# Entry points: make run, make check (see README).
BUILD ?= build
ASAN_BUILD ?= build-asan
GENERATOR := -G Ninja
PREFIX ?= /usr/local

# Debian packages the build and the tests need.
PACKAGES := cmake ninja-build g++ libgtest-dev libbenchmark-dev tmux pkg-config libvterm-dev

.PHONY: all run check deps configure build test exhaustive sanitize bench clean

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

bench: build
	cmake --build $(BUILD) --target benchmarks
	for b in $(BUILD)/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
