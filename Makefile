# Every target installs what is missing first, so each works on a fresh Debian 12 machine.
JOBS ?= 2
RELEASE := build/release
TEST := build/test
FUZZ := build/fuzz
FUZZ_SECONDS ?= 60

.PHONY: all deps build run test bench fuzz fuzz-build clean

all: build

deps:
	@bash scripts/install-deps

build: deps
	@cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)

run: build
	@bash scripts/run

test: deps
	@cmake -S . -B $(TEST) -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON -DQUORVEL_BENCH=OFF >/dev/null
	@cmake --build $(TEST) -j $(JOBS)
	@cd $(TEST) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory fuzz-build
	@bash fuzz/run --check

# The fuzz targets, built with clang into their own tree; `make fuzz FUZZ_SECONDS=600`.
fuzz-build: deps
	@cmake -S . -B $(FUZZ) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_FUZZ=ON \
	  -DQUORVEL_CLI=OFF -DQUORVEL_GUI=OFF -DQUORVEL_TESTS=OFF -DQUORVEL_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ) -j $(JOBS)

fuzz: fuzz-build
	@bash fuzz/run $(FUZZ_SECONDS)

bench: build
	@bash bench/run

clean:
	rm -rf build
