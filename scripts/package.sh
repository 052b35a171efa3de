#!/usr/bin/env bash
# Builds the Debian package of Tarvik (build/package/tarvik_VERSION_ARCH.deb) from the build in build/.
# Usage: scripts/package.sh [extra cmake options]   (they reach scripts/setup.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh "$@"
rm -f build/package/*.deb
(cd build && cpack -G DEB -B package >/dev/null)
deb=$(ls build/package/*.deb)
echo "$deb"
