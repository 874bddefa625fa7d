# shellcheck shell=bash
# Shared by setup.sh, run.sh and test.sh; sourced, not run.
# shellcheck disable=SC2034  # the package lists are read by the scripts that source this

RAVELMOOR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Where the program is built; the painting is made there beside it.
RAVELMOOR_BUILD="${RAVELMOOR_BUILD:-$RAVELMOOR_ROOT/build}"
JOBS="${JOBS:-$(nproc)}"

# What building and running the program needs: the compiler and CMake, and
# the development files of the libraries it links (libpng-dev brings zlib's,
# libsdl2-dev those of the X extensions SDL uses), and wayland-scanner
# (libwayland-bin), which writes the layer shell's glue at build time.
PROGRAM_PACKAGES=(build-essential cmake pkg-config libsdl2-dev libpng-dev libx11-dev libxrandr-dev
                  libxext-dev libwayland-dev libwayland-bin)
# What making the packages adds (scripts/package.sh): CPack reads the
# program's kind with file and its libraries' packages with dpkg-shlibdeps;
# the RPMs come from rpmbuild, in Debian's package rpm.
DEB_PACKAGES=(file dpkg-dev)
RPM_PACKAGES=(rpm)
# What the tests and the benchmarks add: Google Test and Google Benchmark, and
# zlib, with which the tests write PNG files byte by byte. The window tests
# need Xvfb, and Xorg's dummy driver for two monitors; the install tests
# check the hack description, the manual page and the desktop entry with
# their own tools, and build the Debian packages and the RPMs (as above; rpm
# also gives rpm -qp); clang and its runtime libraries build the PNG
# loader's fuzz target (libFuzzer) and the painting tool a second time, and
# llvm's symbolizer names the functions in a crash the fuzzer finds;
# clang-format checks the layout of the sources; dbus-x11 gives libdbus the
# autolaunch that a run without a session bus must not trigger; openbox and
# xcompmgr are the window manager and the compositing manager the desktop
# background is tried under, with i3 (a tiling one) and twm (one killed to
# leave its windows to the next); sway is the Wayland compositor the saver is
# tried under as a native Wayland client, which needs Mesa's EGL (the
# packages the Debian package recommends), and xwayland the X server it
# starts for a session's X clients; foot is the window opened over the
# Wayland desktop's background, and grim takes the compositor's pictures.
TEST_PACKAGES=(libgtest-dev libbenchmark-dev zlib1g-dev
               xvfb xdotool xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
               libxml2-utils groff-base desktop-file-utils "${DEB_PACKAGES[@]}" "${RPM_PACKAGES[@]}"
               clang libclang-rt-14-dev llvm
               clang-format dbus-x11 openbox xcompmgr i3-wm twm
               sway xwayland libegl1 libegl-mesa0 libgl1-mesa-dri libopengl0 foot grim)

# The cross lane (scripts/cross_test.sh): for each architecture it builds for,
# Debian's cross compiler and qemu-user to run what it builds, beside the
# libraries the build links in that architecture's multiarch form
# (<package>:<architecture>, after dpkg --add-architecture).
declare -A CROSS_TRIPLETS=([arm64]=aarch64-linux-gnu [armhf]=arm-linux-gnueabihf)
declare -A CROSS_EMULATORS=([arm64]=qemu-aarch64-static [armhf]=qemu-arm-static)
CROSS_TOOL_PACKAGES=(qemu-user-static)
CROSS_TARGET_PACKAGES=(libsdl2-dev libpng-dev libx11-dev libwayland-dev libgtest-dev zlib1g-dev)

# cross_packages <architecture>: every package the cross lane needs for it
cross_packages() {
    local architecture="$1" package
    echo "g++-${CROSS_TRIPLETS[$architecture]}" "${CROSS_TOOL_PACKAGES[@]}"
    for package in "${CROSS_TARGET_PACKAGES[@]}"; do echo "$package:$architecture"; done
}

# Where the set-up's steps write their output: a line a step goes to the
# terminal, the rest to a file named there when the step fails.
RAVELMOOR_LOGS="${RAVELMOOR_LOGS:-$RAVELMOOR_BUILD/logs}"
SCRIPT_NAME="$(basename "$0")"

# step <log name> <what it does> <command...>: runs the command with its
# output in $RAVELMOOR_LOGS/<log name>.log; when it fails, says so with the
# log's last lines and where the rest is, and ends the script with its status.
step() {
    local name="$1" what="$2"
    shift 2
    mkdir -p "$RAVELMOOR_LOGS"
    local log="$RAVELMOOR_LOGS/$name.log"
    echo "$what" >&2
    local status=0
    "$@" >"$log" 2>&1 </dev/null || status=$?
    if ((status != 0)); then
        {
            echo "$SCRIPT_NAME: that step failed (status $status); the end of its log:"
            tail -n 15 "$log" | sed 's/^/    /'
            echo "$SCRIPT_NAME: the whole log is $log"
        } >&2
        exit "$status"
    fi
}

# The command that runs its arguments as root: none as root, else sudo. With
# neither, says in one line what to do instead (naming what it was for) and
# ends the script.
as_root_prefix() {
    local instead="$1"
    if [[ "$(id -u)" -eq 0 ]]; then
        AS_ROOT=()
    elif command -v sudo >/dev/null; then
        AS_ROOT=(sudo)
    else
        echo "$SCRIPT_NAME: this needs root and there is no sudo: run it as root, or first $instead" >&2
        exit 1
    fi
}

# ensure_architecture <architecture>: lets dpkg install that architecture's
# packages beside the machine's own (the next ensure_packages then refreshes
# the package lists, since that architecture's packages are missing).
ensure_architecture() {
    local architecture="$1"
    [[ "$architecture" == "$(dpkg --print-architecture)" ]] && return 0
    dpkg --print-foreign-architectures | grep -qx "$architecture" && return 0
    as_root_prefix "run: dpkg --add-architecture $architecture"
    echo "Adding the $architecture architecture to dpkg" >&2
    "${AS_ROOT[@]}" dpkg --add-architecture "$architecture"
}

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
    as_root_prefix "install these packages: apt-get install ${missing[*]}"
    # sudo asks for a password on the terminal itself, not on the output the log takes.
    step apt-update "Refreshing the package lists (apt-get update)" "${AS_ROOT[@]}" apt-get update
    step apt-install "Installing ${#missing[@]} packages: ${missing[*]}" \
        "${AS_ROOT[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y --no-install-recommends "${missing[@]}"
}

# configure_and_build <build dir> [cmake options...]: every target
configure_and_build() {
    local build_dir="$1"
    shift
    cmake -S "$RAVELMOOR_ROOT" -B "$build_dir" "$@"
    cmake --build "$build_dir" -j "$JOBS"
}

# build_program: the Release program and its painting only. A build
# directory made here leaves the tests and benchmarks out, whose libraries
# the program does not need; one configured before keeps its choice.
build_program() {
    local options=(-DCMAKE_BUILD_TYPE=Release)
    if [[ ! -f "$RAVELMOOR_BUILD/CMakeCache.txt" ]]; then
        options+=(-DRAVELMOOR_TESTS=OFF -DRAVELMOOR_BENCH=OFF)
    fi
    step configure "Configuring the build in $RAVELMOOR_BUILD" \
        cmake -S "$RAVELMOOR_ROOT" -B "$RAVELMOOR_BUILD" "${options[@]}"
    step build "Building the program and painting its picture (a few minutes the first time)" \
        cmake --build "$RAVELMOOR_BUILD" -j "$JOBS" --target ravelmoor
}
