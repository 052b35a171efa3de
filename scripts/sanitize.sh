#!/usr/bin/env bash
# Builds Tarvik with clang++ under AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/ and runs every test there: a memory fault, a leak or undefined behaviour fails it.
# Expects what scripts/setup.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
CC=clang CXX=clang++ cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARVIK_SANITIZE=address,undefined "$@" >/dev/null
cmake --build build-sanitize -j "$jobs"
export QT_QPA_PLATFORM=offscreen
# LeakSanitizer too: a leak fails the test program. Leaks inside Qt or the system's libraries
# are listed, with their reasons, in scripts/lsan.supp; AddressSanitizer's reports inside the
# system's libraries in scripts/asan.supp.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:suppressions=$PWD/scripts/asan.supp
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
