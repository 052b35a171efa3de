#!/usr/bin/env bash
# Builds the Debian package of Tarvik (build/package/tarvik_VERSION_ARCH.deb) from the build in build/.
# Usage: scripts/package.sh [extra cmake options]   (they reach scripts/setup.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh "$@"
rm -f build/package/*.deb
(cd build && cpack -G DEB -B package >/dev/null)
deb=$(ls build/package/*.deb)
# Debian's package checker: an error or a warning fails the build, except the tags listed here,
# each with its reason (none at present; add "tag  # why" lines to the list).
accepted_tags=(
)
suppress=()
[ ${#accepted_tags[@]} -gt 0 ] && suppress=(--suppress-tags "$(IFS=,; echo "${accepted_tags[*]}")")
lintian --fail-on error,warning "${suppress[@]}" "$deb" >&2 || { echo "lintian found faults in $deb" >&2; exit 1; }
echo "$deb"
