#!/usr/bin/env bash
# Sets up, builds and runs the game. Arguments go to the game (e.g. --headless --seconds 30).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exec ./build/app/jorvane "$@"
