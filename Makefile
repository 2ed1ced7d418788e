# The two commands of the README: `make run` and `make test`; `make package` builds the release archive.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build run test package clean

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/app/tavrenix

test: build
	cd $(BUILD) && QTWEBENGINE_DISABLE_SANDBOX=1 ctest --output-on-failure -j $(JOBS)

package: build
	sh scripts/package-release.sh $(BUILD)

clean:
	rm -rf $(BUILD)
