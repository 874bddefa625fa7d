#!/usr/bin/env bash
# Installs the Debian packages Ravelmoor needs, then builds it (Release, with
# the painting) into build/ or $RAVELMOOR_BUILD.
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages "${BUILD_PACKAGES[@]}"
configure_and_build "$RAVELMOOR_BUILD" -DCMAKE_BUILD_TYPE=Release
