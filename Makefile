# The two commands of the README: `make run` and `make test` (the whole suite, then the unit tests again in
# Vietnamese); `make package` builds the release archive. The checked builds, `make sanitize` and `make fuzz`,
# use build folders of their own and are not part of `make test`.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
JOBS ?= $(shell nproc)
# Each suppression names third-party code only; see the comments in the file.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitize/lsan.supp

.PHONY: deps build run test package clean sanitize fuzz

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/app/tavrenix

# Every test picks its own language, so the unit tests run once more on a Vietnamese system to show that the
# machine's language changes nothing (LANG alone: the locale glibc and Qt read; install-deps.sh generates it).
test: build
	cd $(BUILD) && QTWEBENGINE_DISABLE_SANDBOX=1 ctest --output-on-failure -j $(JOBS)
	cd $(BUILD) && env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=vi_VN.UTF-8 QTWEBENGINE_DISABLE_SANDBOX=1 \
		ctest -L unit --output-on-failure -j $(JOBS)

# AddressSanitizer and UndefinedBehaviorSanitizer over the whole suite.
sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DTVX_SANITIZE=ON
	$(SANITIZER_ENV) cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && $(SANITIZER_ENV) QTWEBENGINE_DISABLE_SANDBOX=1 ctest --output-on-failure -j $(JOBS)

# The fuzz targets with clang's libFuzzer; each then runs its seed corpus. Fuzz one further with e.g.
# `mkdir -p build-fuzz/found && build-fuzz/tests/fuzz/fuzz_sse -max_total_time=600 build-fuzz/found tests/fuzz/corpus/sse`
# (new inputs go to the first folder, so the seed corpus stays as it is).
fuzz:
	bash scripts/install-deps.sh --fuzz
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -G Ninja -DTVX_FUZZ=ON
	$(SANITIZER_ENV) cmake --build $(FUZZ_BUILD) -j $(JOBS) --target tvx_fuzz_targets
	cd $(FUZZ_BUILD) && $(SANITIZER_ENV) ctest -L fuzz --output-on-failure -j $(JOBS)

package: build
	sh scripts/package-release.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
