#!/usr/bin/env bash
# Sets everything up, builds, and starts the screensaver with the arguments
# given: no arguments for fullscreen, --windowed, --capture DIR [SIZE] [SECONDS],
# --version. It runs in the current directory, so a capture lands there.
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$RAVELMOOR_ROOT/scripts/setup.sh" >&2
exec "$RAVELMOOR_BUILD/ravelmoor" "$@"
