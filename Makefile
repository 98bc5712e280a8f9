# Two commands for a fresh Debian machine:
#   make run    install what is missing, build, start the program
#   make test   install what is missing, build, run every test (window tests under Xvfb when no
#               display is set)
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: setup build run test screenshot format clean

setup:
	@bash scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$$(nproc)

run: build
	./$(BUILD)/vantrel_gui

test: build
	bash scripts/run-tests.sh $(BUILD)

screenshot: build
	bash scripts/screenshot.sh $(BUILD) docs/window.png

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf $(BUILD)
