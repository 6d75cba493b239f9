#!/usr/bin/env bash
# Configures and builds into BUILD_DIR (default build/). Arguments go to CMake's configure step, which
# then runs again even in a configured folder. JV_TARGET builds one target only (default: everything).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
if [ $# -gt 0 ] || [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja "$@" >/dev/null
fi
cmake --build "$BUILD_DIR" --parallel "$(nproc)" ${JV_TARGET:+--target "$JV_TARGET"}
