#!/usr/bin/env bash
# Sets up, builds the game and runs it. Arguments go to the game (e.g. --headless --seconds 30).
# Set-up and build output go to standard error, so that the game's own output (the headless JSON line)
# is all there is on standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >&2
JV_TARGET=jorvane bash scripts/build.sh >&2
exec "./${BUILD_DIR:-build}/app/jorvane" "$@"
