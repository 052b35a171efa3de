#!/usr/bin/env bash
# Builds Tarvik, makes the demo working folder work/ on first use and starts the program there.
# Without a display it says so and prints what the demo database holds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ ! -f work/Tarvik_97.mdb ]; then
    build/src/app/tarvik-cli init --demo work
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: Tarvik is a desktop program and needs one (or run it under xvfb-run)."
    echo "The demo database in $(pwd)/work holds:"
    echo
    build/src/app/tarvik-cli units work
    exit 0
fi
cd work
exec ../build/src/app/tarvik
