#!/usr/bin/env bash
# Builds Tarvik with clang++ under AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/ and runs every test there: a memory fault or undefined behaviour fails it.
# Expects what scripts/setup.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
CC=clang CXX=clang++ cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARVIK_SANITIZE=address,undefined "$@" >/dev/null
cmake --build build-sanitize -j "$jobs"
export QT_QPA_PLATFORM=offscreen
# Leak checking stays off for now: the chart views leave cycles of Qt Charts objects behind
# at exit (indirect leaks only) that are still to be traced.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
