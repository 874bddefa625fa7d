# shellcheck shell=bash
# What the shell benchmarks share, sourced by them: their common options,
# the checks on what they are given, a scratch folder, and virtual X servers
# (Xvfb) started and stopped by pid. A script sets `bench` (its name for
# messages), `rounds` and `sizes` (the defaults), `extra_options` (getopts
# letters beyond -r, -z and -h) and an `extra_option LETTER ARGUMENT`
# function for them, then calls read_options "$@" and uses `programs`.
#
# Usage text is the comment block at the top of the script, without its
# "#" marks.
# shellcheck disable=SC2154  # bench is the sourcing script's

usage() { awk 'NR == 1 { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "$0"; }

# Says what is wrong with the call and stops with status 2.
refuse() {
    echo "$bench: $*" >&2
    exit 2
}

# -r ROUNDS, -z WxH,... and -h, then the script's own; then the programs,
# each an executable file. Sets rounds, sizes, size_list and programs.
read_options() {
    local option
    while getopts "r:z:h${extra_options:-}" option; do
        case "$option" in
            r) rounds="$OPTARG" ;;
            z) sizes="$OPTARG" ;;
            h) usage; exit 0 ;;
            "?" | ":") usage >&2; exit 2 ;;
            *) extra_option "$option" "${OPTARG:-}" ;;
        esac
    done
    shift $((OPTIND - 1))
    programs=("$@")
    ((${#programs[@]} > 0)) || refuse "give at least one program to measure"
    [[ "$rounds" =~ ^[1-9][0-9]*$ ]] || refuse "-r takes a positive whole number"
    IFS=',' read -r -a size_list <<<"$sizes"
    local size program
    for size in "${size_list[@]}"; do
        [[ "$size" =~ ^[0-9]+x[0-9]+$ ]] || refuse "$size is not a size like 1920x1080"
    done
    for program in "${programs[@]}"; do
        [[ -x "$program" && ! -d "$program" ]] || refuse "$program is not an executable program"
    done
}

# need_tools "PACKAGES" TOOL...: stops when a tool is missing, naming the
# Debian packages that bring them.
need_tools() {
    local packages="$1" tool
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null || refuse "$tool is needed (apt-get install $packages)"
    done
}

scratch="$(mktemp -d)"
server_pid=""
saver_pid=""

# Stops process $1, if any, and waits for it: a moment to go, then insisting.
stop() {
    local pid="$1"
    [[ -n "$pid" ]] || return 0
    kill "$pid" 2>/dev/null || true
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

cleanup() {
    stop "$saver_pid"
    stop "$server_pid"
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Starts Xvfb at $1 (WxH) on a free display that it picks and reports once it
# accepts connections; sets server_pid and display.
start_server() {
    local size="$1" ready="$scratch/display"
    : >"$ready"
    # -noreset: a server that resets as its last client leaves refuses the
    # next launch for a moment.
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$ready" \
        2>"$scratch/xvfb.log" &
    server_pid=$!
    for _ in $(seq 100); do
        if [[ -s "$ready" ]] && grep -q '^[0-9]' "$ready"; then
            # shellcheck disable=SC2034  # for the sourcing script
            display=":$(head -n 1 "$ready" | tr -dc '0-9')"
            return 0
        fi
        if ! kill -0 "$server_pid" 2>/dev/null; then break; fi
        sleep 0.1
    done
    echo "$bench: Xvfb did not start at $size:" >&2
    cat "$scratch/xvfb.log" >&2
    exit 1
}

stop_server() {
    stop "$server_pid"
    server_pid=""
}
