#!/usr/bin/env bash
# Sets everything up, builds, and starts the screensaver with the arguments
# given: no arguments for fullscreen, --windowed, --capture DIR [SIZE] [SECONDS],
# --version. It runs in the current directory, so a capture lands there.
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Build output goes to standard error, so standard output carries only the
# program's own lines (the version, the capture's "saved" lines).
ensure_packages "${BUILD_PACKAGES[@]}" >&2
build_program >&2
exec "$RAVELMOOR_BUILD/ravelmoor" "$@"
