# shellcheck shell=bash
# Shared by setup.sh, run.sh and test.sh; sourced, not run.
# shellcheck disable=SC2034  # the package lists are read by the scripts that source this

RAVELMOOR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Where the program is built; the painting is made there beside it.
RAVELMOOR_BUILD="${RAVELMOOR_BUILD:-$RAVELMOOR_ROOT/build}"
JOBS="${JOBS:-$(nproc)}"

BUILD_PACKAGES=(build-essential cmake pkg-config libsdl2-dev libpng-dev zlib1g-dev
                libx11-dev libgtest-dev libbenchmark-dev)
# The window tests need Xvfb, and Xorg's dummy driver for two monitors; the
# install tests check the hack description, the manual page and the desktop
# entry with their own tools, and build the Debian package and the RPM (rpm
# gives rpmbuild and rpm -qp); clang and its runtime libraries build the PNG
# loader's fuzz target (libFuzzer) and the painting tool a second time;
# clang-format checks the layout of the sources; dbus-x11 gives libdbus the
# autolaunch that a run without a session bus must not trigger.
TEST_PACKAGES=(xvfb xdotool xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
               libxml2-utils groff-base desktop-file-utils dpkg-dev rpm clang libclang-rt-14-dev
               clang-format dbus-x11)

# Installs the Debian packages among "$@" that are missing. The package lists
# are only refreshed when something must be installed, so a machine that has
# everything works offline.
ensure_packages() {
    local missing=() package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    ((${#missing[@]} == 0)) && return 0
    local sudo=()
    if [[ "$(id -u)" -ne 0 ]]; then sudo=(sudo); fi
    echo "Installing ${missing[*]}" >&2
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# configure_and_build <build dir> [cmake options...]: every target
configure_and_build() {
    local build_dir="$1"
    shift
    cmake -S "$RAVELMOOR_ROOT" -B "$build_dir" "$@"
    cmake --build "$build_dir" -j "$JOBS"
}

# build_program: the Release program and its painting only
build_program() {
    cmake -S "$RAVELMOOR_ROOT" -B "$RAVELMOOR_BUILD" -DCMAKE_BUILD_TYPE=Release
    cmake --build "$RAVELMOOR_BUILD" -j "$JOBS" --target ravelmoor
}
