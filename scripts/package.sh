#!/usr/bin/env bash
# Sets up what making the packages needs, builds the program (Release, with
# its painting) into build/ or $RAVELMOOR_BUILD, and makes its packages
# there: the Debian packages, the RPMs, or both.
#
#   scripts/package.sh [deb|rpm|all]      (deb when none is named)
#
# With SOURCE_DATE_EPOCH set, the packages are the same bytes wherever they
# are built.
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

case "${1:-deb}" in
    deb) generators=(DEB) ;;
    rpm) generators=(RPM) ;;
    all) generators=(DEB RPM) ;;
    *)
        echo "package.sh: make deb, rpm or all, not '$1'" >&2
        exit 2
        ;;
esac
packages=("${PROGRAM_PACKAGES[@]}")
for generator in "${generators[@]}"; do
    if [[ "$generator" == DEB ]]; then packages+=("${DEB_PACKAGES[@]}"); else packages+=("${RPM_PACKAGES[@]}"); fi
done
ensure_packages "${packages[@]}"
build_program
for generator in "${generators[@]}"; do
    step "cpack-${generator,,}" "Making the ${generator} packages" \
        bash -c 'cd "$1" && cpack -G "$2"' cpack "$RAVELMOOR_BUILD" "$generator"
    # cpack's own lines name each package it made.
    sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' "$RAVELMOOR_LOGS/cpack-${generator,,}.log"
done
