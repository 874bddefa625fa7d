#!/usr/bin/env bash
# Sets everything up and runs the whole test suite: the Release build (with
# the painting) under CTest, then the tests again built with AddressSanitizer
# and UBSan in a build of their own.
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
SANITIZE_BUILD="${RAVELMOOR_SANITIZE_BUILD:-$RAVELMOOR_ROOT/build-sanitize}"

ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

echo "== Release build and tests" >&2
configure_and_build "$RAVELMOOR_BUILD" -DCMAKE_BUILD_TYPE=Release
ctest --test-dir "$RAVELMOOR_BUILD" --output-on-failure -j "$JOBS"

echo "== AddressSanitizer and UBSan build and tests" >&2
configure_and_build "$SANITIZE_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVELMOOR_SANITIZE=ON \
    -DRAVELMOOR_PAINT=OFF -DRAVELMOOR_BENCH=OFF
LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$RAVELMOOR_ROOT/scripts/lsan.supp:print_suppressions=0" \
    "$SANITIZE_BUILD/ravelmoor_tests"

echo "== All tests passed" >&2
