#!/usr/bin/env bash
# Cross-builds Ravelmoor for another architecture (arm64 by default, or
# armhf) with Debian's cross compiler and multiarch libraries, runs the unit
# tests that need no window under qemu-user, and checks that a capture made
# by that build under qemu is byte for byte the native build's.
#
#   scripts/cross_test.sh [arm64|armhf]
#
# The native Release build in build/ (or $RAVELMOOR_BUILD) gives the painting
# and the capture to compare with; it is built first if it is not there. The
# cross build goes to build-<architecture> (or $RAVELMOOR_CROSS_BUILD).
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ARCHITECTURE="${1:-arm64}"
if [[ -z "${CROSS_TRIPLETS[$ARCHITECTURE]:-}" ]]; then
    echo "cross_test.sh: no cross build for '$ARCHITECTURE' (try: ${!CROSS_TRIPLETS[*]})" >&2
    exit 2
fi
TRIPLET="${CROSS_TRIPLETS[$ARCHITECTURE]}"
EMULATOR="${CROSS_EMULATORS[$ARCHITECTURE]}"
CROSS_BUILD="${RAVELMOOR_CROSS_BUILD:-$RAVELMOOR_ROOT/build-$ARCHITECTURE}"
# The capture compared: short, small, and through every layer.
CAPTURE_ARGUMENTS=(320x180 6.2)
# Tests that run the program itself (or the test binary again, as a death
# test does) or open a window or a display; a foreign program only runs with
# the emulator in front of it, which they do not put there.
WINDOW_TESTS='CaptureTest.*:WaylandBackgroundTest.*:HostWindowTest.*:HostilePaintingTest.*:HostileSurroundingsTest.*:InstallLayoutTest.*:InstalledTreeTest.*:MonitorsTest.*:PaintPlate*:ProgramTest.*:WindowTest.*:SecondScreenTest.*:DesktopTest.*:DisplayTest.*:SaverTest.*:StalledDisplayTest.*:X11ErrorsTest.*:X11RoundTripTest.*:ConnectionWatchDeathTest.*'
# The band-by-band scene comparison draws some 400 frames up to 1920x1080,
# which under qemu-user runs into a 300 s timeout. (The tests that signal or
# kill a child run here: their children come from the kernel's own fork, see
# tests/support/fork_child.h, as glibc's fork() crashes its child under
# qemu-user 7.2, as measured for armhf.)
EMULATOR_TIMEOUTS='Scene.BandByBandDrawsEveryFrameExactlyAsOneWholeBand'

ensure_architecture "$ARCHITECTURE"
# shellcheck disable=SC2046  # one package a word
ensure_packages "${PROGRAM_PACKAGES[@]}" $(cross_packages "$ARCHITECTURE")

if [[ ! -x "$RAVELMOOR_BUILD/ravelmoor" || ! -f "$RAVELMOOR_BUILD/plate.png" ]]; then
    echo "== Native Release build (for the painting and the capture to compare with)" >&2
    build_program
fi

echo "== Cross build for $ARCHITECTURE ($TRIPLET)" >&2
cmake -S "$RAVELMOOR_ROOT" -B "$CROSS_BUILD" \
    -DCMAKE_TOOLCHAIN_FILE="$RAVELMOOR_ROOT/cmake/toolchains/$TRIPLET.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DRAVELMOOR_WERROR=ON -DRAVELMOOR_BENCH=OFF \
    -DRAVELMOOR_PLATE="$RAVELMOOR_BUILD/plate.png"
cmake --build "$CROSS_BUILD" -j "$JOBS" --target ravelmoor ravelmoor_tests

echo "== Unit tests for $ARCHITECTURE under $EMULATOR" >&2
# Said here, as the tests themselves cannot tell why they cannot start a
# program: a skip of theirs would blame a missing Xvfb.
echo "   Left out, as they start other programs (a display server, the $ARCHITECTURE program, the tests again), which tests under the emulator cannot: ${WINDOW_TESTS//:/ }" >&2
# One process for them all: qemu-user's start-up, paid once a test under
# CTest, took longer than the tests themselves.
(cd "$CROSS_BUILD" && "$EMULATOR" -L "/usr/$TRIPLET" ./ravelmoor_tests \
    --gtest_filter="-$WINDOW_TESTS:$EMULATOR_TIMEOUTS" --gtest_brief=1)

echo "== Capture ${CAPTURE_ARGUMENTS[*]}: $ARCHITECTURE under $EMULATOR against the native build" >&2
captures="$(mktemp -d)"
trap 'rm -rf "$captures"' EXIT
"$RAVELMOOR_BUILD/ravelmoor" --capture "$captures/native" "${CAPTURE_ARGUMENTS[@]}" >/dev/null
"$EMULATOR" -L "/usr/$TRIPLET" "$CROSS_BUILD/ravelmoor" --capture "$captures/$ARCHITECTURE" \
    "${CAPTURE_ARGUMENTS[@]}" >/dev/null
if ! diff -r "$captures/native" "$captures/$ARCHITECTURE" >&2; then
    echo "cross_test.sh: the $ARCHITECTURE capture differs from the native one" >&2
    exit 1
fi
echo "== $ARCHITECTURE: $(find "$captures/native" -name '*.png' | wc -l) captured frames identical" >&2
