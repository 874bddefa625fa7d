#!/usr/bin/env bash
# Runs a command of this checkout's on a fresh Debian 12 machine: a minimal
# tree (minbase and git, nothing of the project's) made with mmdebstrap, a
# clone of what is committed here inside it, the command run there as root
# with /proc, /dev, /dev/shm and /sys mounted, and the tree removed after.
# It is how CI proves that the README's commands set up everything they need
# themselves; a package the host happens to have cannot hide a missing one.
#
#   scripts/clean_tree.sh ./scripts/test.sh
#   scripts/clean_tree.sh ./scripts/run.sh --capture frames 640x360 2
#
# Needs root (mmdebstrap, chroot and the mounts); the host gets mmdebstrap
# if it lacks it. The tree is made under $RAVELMOOR_TREE_DIR (/var/tmp). The
# minimal tree is kept as a tarball in $RAVELMOOR_BASE_CACHE
# (/var/cache/ravelmoor/debian12-minbase.tar) for a week, since it holds only
# Debian's own minimal system; every run installs the project's packages
# into its own copy. $RAVELMOOR_MIRROR names the archive (deb.debian.org).
# The mounts live in a mount namespace of the run's own and every process in
# a PID namespace of its own, so neither outlives the run.
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

MIRROR="${RAVELMOOR_MIRROR:-http://deb.debian.org}"
SUITE=bookworm
BASE_CACHE="${RAVELMOOR_BASE_CACHE:-/var/cache/ravelmoor/debian12-minbase.tar}"
BASE_MAX_AGE_MINUTES=$((7 * 24 * 60))
TREE_PARENT="${RAVELMOOR_TREE_DIR:-/var/tmp}"
# Where the clone sits inside the tree.
INSIDE=/root/ravelmoor

# fail <line>: the one line that says why there is no run, and status 1.
fail() {
    echo "clean_tree.sh: $1" >&2
    exit 1
}

(($# > 0)) || fail "name the command to run in the clean tree, such as ./scripts/test.sh"
[[ "$(id -u)" -eq 0 ]] || fail "this needs root (mmdebstrap, chroot and mounts): run it as root or with sudo"
git -C "$RAVELMOOR_ROOT" rev-parse --verify -q HEAD >/dev/null ||
    fail "$RAVELMOOR_ROOT is not a git checkout with a commit; the tree gets a clone of what is committed"
if [[ -n "$(git -C "$RAVELMOOR_ROOT" status --porcelain --untracked-files=no)" ]]; then
    echo "clean_tree.sh: uncommitted changes stay out: the tree gets a clone of HEAD" >&2
fi

if ! command -v mmdebstrap >/dev/null; then
    mkdir -p "$RAVELMOOR_LOGS"
    echo "Installing mmdebstrap on this machine" >&2
    if ! { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends mmdebstrap; } \
        >"$RAVELMOOR_LOGS/host-mmdebstrap.log" 2>&1 </dev/null; then
        fail "cannot install mmdebstrap (is Debian's archive reachable?); the log is $RAVELMOOR_LOGS/host-mmdebstrap.log"
    fi
fi

# make_base: the minimal tree as a tarball, written whole or not at all.
make_base() {
    mkdir -p "$(dirname "$BASE_CACHE")"
    local partial="$BASE_CACHE.partial.$$"
    local log="$RAVELMOOR_LOGS/mmdebstrap.log"
    mkdir -p "$RAVELMOOR_LOGS"
    echo "Making a minimal Debian 12 tree with mmdebstrap from $MIRROR (a minute or two)" >&2
    if ! mmdebstrap --variant=minbase --include=git,ca-certificates --format=tar "$SUITE" "$partial" \
        "deb $MIRROR/debian $SUITE main" \
        "deb $MIRROR/debian $SUITE-updates main" \
        "deb $MIRROR/debian-security $SUITE-security main" >"$log" 2>&1 </dev/null; then
        rm -f "$partial"
        fail "cannot make a clean Debian 12 tree: mmdebstrap failed (is $MIRROR reachable?); its log is $log"
    fi
    mv -f "$partial" "$BASE_CACHE"
}
if [[ ! -f "$BASE_CACHE" || -n "$(find "$BASE_CACHE" -mmin +"$BASE_MAX_AGE_MINUTES")" ]]; then
    make_base
fi

mkdir -p "$TREE_PARENT"
TREE="$(mktemp -d "$TREE_PARENT/ravelmoor-tree.XXXXXX")"
# The mounts were made in the run's own namespace and are gone with it; a
# tree that still shows one is not removed, as rm would walk into the host's
# /dev or /sys.
remove_tree() {
    if findmnt -rn -o TARGET | grep -q "^$TREE/"; then
        echo "clean_tree.sh: $TREE still has mounts; left in place" >&2
        return
    fi
    rm -rf --one-file-system "$TREE"
}
trap remove_tree EXIT

tar -xf "$BASE_CACHE" -C "$TREE"
cp /etc/resolv.conf "$TREE/etc/resolv.conf" 2>/dev/null || true
git clone -q --no-hardlinks "$RAVELMOOR_ROOT" "$TREE$INSIDE"
echo "Running $* in a clean Debian 12 tree at $TREE" >&2

# Only what a new user's shell would have, and the knobs of the project's
# scripts that the caller set on purpose.
passed=()
for name in JOBS RAVELMOOR_FUZZ_SECONDS; do
    [[ -n "${!name:-}" ]] && passed+=("$name=${!name}")
done

status=0
# The tree is bound onto itself first, so that its root is a mount, as a
# machine's is: without that, a mount namespace made inside it (as the tests
# make one) cannot change its root's propagation and fails.
unshare --mount --propagation private --pid --fork --kill-child \
    bash -euc '
        tree="$1"
        shift
        mount --bind "$tree" "$tree"
        mount -t proc proc "$tree/proc"
        mount --rbind /dev "$tree/dev"
        mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$tree/dev/shm"
        mount --rbind /sys "$tree/sys"
        exec chroot "$tree" "$@"
    ' clean-tree "$TREE" \
    /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM="${TERM:-dumb}" "${passed[@]}" \
    bash -c 'cd "$0" && exec "$@"' "$INSIDE" "$@" || status=$?
exit "$status"
