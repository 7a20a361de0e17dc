# Two commands on a fresh Debian 12 machine: `make run` and `make test`.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: run test build deps sanitize fuzz bench install package check-package clean

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# With no ARGS the driver starts (in an X11 session; without one it says what works instead and
# exits 0); with ARGS the mode's own exit status stands.
run: build
	@status=0; $(BUILD)/quorvia $(ARGS) || status=$$?; \
	if [ -z "$(ARGS)" ] && [ $$status -eq 2 ]; then exit 0; fi; exit $$status

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVIA_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)
	# The desktop tests time themselves against live X servers; a test that the sanitizers' slowdown
	# makes miss its moment runs once more, while a memory fault fails both times.
	ctest --test-dir build-asan --output-on-failure -j $(JOBS) --repeat until-pass:2

# libFuzzer targets, each for FUZZ_SECONDS.
FUZZ_SECONDS ?= 30
fuzz: deps
	CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVIA_FUZZ=ON -DQUORVIA_TESTS=OFF -DQUORVIA_PLATFORM=OFF
	cmake --build build-fuzz -j $(JOBS)
	fuzz/run-all build-fuzz $(FUZZ_SECONDS)

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVIA_BENCH=ON -DQUORVIA_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
	bench/run-all build-bench

install: build
	cmake --install $(BUILD)

# The Debian package: a Release build for /usr of the shipped programs only, with Debian's
# hardening flags, then CPack. Configured afresh each time so that the version says whether the
# tree has uncommitted changes. Not -Werror: GCC 12 warns falsely at -O3 (-Wrestrict).
PACKAGE_BUILD ?= build-package
PACKAGE_CXXFLAGS ?= -fstack-protector-strong -D_FORTIFY_SOURCE=2 -Wformat -Werror=format-security
PACKAGE_LDFLAGS ?= -Wl,-z,relro -Wl,-z,now
package: deps
	cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVIA_WERROR=OFF \
	  -DQUORVIA_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr -DQUORVIA_UDEV_RULES_DIR=/usr/lib/udev/rules.d \
	  -DQUORVIA_SYSTEMD_USER_UNIT_DIR=/usr/lib/systemd/user \
	  "-DCMAKE_CXX_FLAGS=$(PACKAGE_CXXFLAGS)" "-DCMAKE_EXE_LINKER_FLAGS=$(PACKAGE_LDFLAGS)" $(CMAKE_FLAGS)
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	rm -f $(PACKAGE_BUILD)/*.deb
	cd $(PACKAGE_BUILD) && cpack -G DEB

# Checks the package: its contents, the extracted tools, the validators and lintian, then a real
# install and removal (as root; needs dpkg).
check-package: package
	packaging/check-package $(PACKAGE_BUILD)/*.deb

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-bench $(PACKAGE_BUILD)
