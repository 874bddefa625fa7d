#!/usr/bin/env bash
# Installs the Debian packages the program needs, then builds it (Release,
# with the painting) into build/ or $RAVELMOOR_BUILD. scripts/test.sh adds
# what the tests need.
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages "${PROGRAM_PACKAGES[@]}"
build_program
echo "Built $RAVELMOOR_BUILD/ravelmoor; run it with --windowed for a window, or with none for fullscreen." >&2
