# Every target installs what is missing first, so each works on a fresh Debian 12 machine.
JOBS ?= 2
RELEASE := build/release
TEST := build/test
WINDOWS := build/windows
FUZZ := build/fuzz
FUZZ_SECONDS ?= 60

.PHONY: all deps build run test test-native test-windows test-fuzz windows bench fuzz fuzz-build clean
.PHONY: package test-package

all: build

deps:
	@bash scripts/install-deps

build: deps
	@cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)

run: build
	@bash scripts/run

# Quorvel.exe and quorvel-cli.exe, 32-bit Windows programs, each one self-contained file.
windows: deps
	@cmake -S . -B $(WINDOWS) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DQUORVEL_TESTS=OFF -DQUORVEL_BENCH=OFF >/dev/null
	@cmake --build $(WINDOWS) -j $(JOBS) --target quorvel_win32 quorvel-cli

test: test-native test-windows test-fuzz test-package

test-native: deps
	@cmake -S . -B $(TEST) -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON -DQUORVEL_BENCH=OFF >/dev/null
	@cmake --build $(TEST) -j $(JOBS)
	@cd $(TEST) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

# The Windows build's suite and the end-to-end run of Quorvel.exe, under Wine. Where this
# machine cannot run 32-bit programs (and so no 32-bit Wine) the same sources are built
# and tested as 64-bit Windows programs; Quorvel.exe itself stays 32-bit.
test-windows: deps test-native
	@bash scripts/windows-test $(WINDOWS) $(TEST) $(JOBS)

# The fuzz targets replay their regressions and run a few seconds each on their seeds.
test-fuzz: fuzz-build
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

# The .deb (from the release build) and the Windows zip, made by CPack into build/packages.
PACKAGES := build/packages
package: build windows
	@bash scripts/package $(RELEASE) $(WINDOWS) $(PACKAGES)

# The packages as an installer sees them: files, control fields, lintian, the menu entry,
# the unpacked programs against the build trees', the manual pages.
test-package: package
	@bash scripts/package-test $(RELEASE) $(WINDOWS) $(PACKAGES)

clean:
	rm -rf build
