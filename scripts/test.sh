#!/usr/bin/env bash
# Builds Tarvik and runs every test through CTest, offscreen. Arguments go to cmake
# (.ci/run passes -DTARVIK_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh "$@"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j "$(nproc 2>/dev/null || echo 2)"
