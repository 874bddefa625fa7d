#!/usr/bin/env bash
# Sets everything up and runs the whole test suite: clang-format over the
# C++ sources, the painting tool built with clang++ (its paintings must be
# GCC's to the byte), the Release build (with the painting) under CTest, then
# the tests again built with AddressSanitizer and UBSan in a build of their
# own, then the PNG loader's fuzz target built with clang's libFuzzer for
# RAVELMOOR_FUZZ_SECONDS (60) seconds (a crash fails the run), then the cross
# lanes: arm64 and armhf builds, their unit tests under qemu-user and their
# captures compared with the native one (scripts/cross_test.sh). armhf is
# the 32-bit one: what compiles and runs on 64-bit machines need not there.
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
SANITIZE_BUILD="${RAVELMOOR_SANITIZE_BUILD:-$RAVELMOOR_ROOT/build-sanitize}"
FUZZ_BUILD="${RAVELMOOR_FUZZ_BUILD:-$RAVELMOOR_ROOT/build-fuzz}"
CLANG_BUILD="${RAVELMOOR_CLANG_BUILD:-$RAVELMOOR_ROOT/build-clang}"
FUZZ_SECONDS="${RAVELMOOR_FUZZ_SECONDS:-60}"

ensure_packages "${PROGRAM_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

echo "== clang-format" >&2
# The C++ sources git tracks (every one below the source folders outside a checkout).
if git -C "$RAVELMOOR_ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$RAVELMOOR_ROOT" ls-files -z -- '*.cpp' '*.h'
else
    (cd "$RAVELMOOR_ROOT" && find src tests bench tools fuzz \( -name '*.cpp' -o -name '*.h' \) -print0)
fi | (cd "$RAVELMOOR_ROOT" && xargs -0 clang-format --dry-run --Werror)

echo "== The painting tool built with clang++" >&2
cmake -S "$RAVELMOOR_ROOT" -B "$CLANG_BUILD" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release \
    -DRAVELMOOR_WERROR=ON -DRAVELMOOR_TESTS=OFF -DRAVELMOOR_BENCH=OFF
cmake --build "$CLANG_BUILD" -j "$JOBS" --target paint_plate

echo "== Release build and tests" >&2
configure_and_build "$RAVELMOOR_BUILD" -DCMAKE_BUILD_TYPE=Release -DRAVELMOOR_WERROR=ON \
    -DRAVELMOOR_TESTS=ON -DRAVELMOOR_BENCH=ON
# The tests paint with both tools and compare the files byte for byte.
RAVELMOOR_OTHER_PAINT_PLATE="$CLANG_BUILD/tools/paint_plate" \
    ctest --test-dir "$RAVELMOOR_BUILD" --output-on-failure -j "$JOBS"

echo "== AddressSanitizer and UBSan build and tests" >&2
configure_and_build "$SANITIZE_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVELMOOR_SANITIZE=ON -DRAVELMOOR_WERROR=ON \
    -DRAVELMOOR_PAINT=OFF -DRAVELMOOR_BENCH=OFF
LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$RAVELMOOR_ROOT/scripts/lsan.supp:print_suppressions=0" \
    "$SANITIZE_BUILD/ravelmoor_tests"

echo "== Fuzzing the PNG loader for ${FUZZ_SECONDS} s" >&2
cmake -S "$RAVELMOOR_ROOT" -B "$FUZZ_BUILD" -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVELMOOR_FUZZ=ON -DRAVELMOOR_WERROR=ON -DRAVELMOOR_TESTS=OFF \
    -DRAVELMOOR_BENCH=OFF -DRAVELMOOR_PAINT=OFF
cmake --build "$FUZZ_BUILD" -j "$JOBS" --target png_loader_fuzz
# New inputs go to a scratch corpus; the checked-in seeds are only read.
mkdir -p "$FUZZ_BUILD/corpus"
"$FUZZ_BUILD/png_loader_fuzz" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$FUZZ_BUILD/" \
    "$FUZZ_BUILD/corpus" "$RAVELMOOR_ROOT/fuzz/corpus"

for architecture in arm64 armhf; do
    echo "== Cross lane: $architecture" >&2
    lane_start=$SECONDS
    "$RAVELMOOR_ROOT/scripts/cross_test.sh" "$architecture"
    echo "== Cross lane took $((SECONDS - lane_start)) s" >&2
done

echo "== All tests passed" >&2
