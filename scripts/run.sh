#!/usr/bin/env bash
# Sets up what the program needs, builds it, and starts the screensaver with
# the arguments given: no arguments for fullscreen, --windowed, --capture DIR
# [SIZE] [SECONDS], --version. It runs in the current directory, so a capture
# lands there. The tests' libraries are left to scripts/test.sh.
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The set-up speaks a line a step on standard error, so standard output
# carries only the program's own lines (the version, the capture's "saved"
# lines).
ensure_packages "${PROGRAM_PACKAGES[@]}"
build_program

# What is about to run, for the runs that stay until the user ends them.
mode="fullscreen on every monitor"
for argument in "$@"; do
    case "${argument,,}" in
        --windowed) mode="in a window" ;;
        # Inside a host's window the host ends it; the others end by themselves.
        --window-id | -window-id | --capture | --version | --help | -h) mode="" && break ;;
    esac
done
if [[ -n "${XSCREENSAVER_WINDOW:-}" ]]; then mode=""; fi
if [[ -n "$mode" ]]; then
    echo "Ravelmoor is starting $mode: a key, a click or a pointer movement ends it." >&2
fi
exec "$RAVELMOOR_BUILD/ravelmoor" "$@"
