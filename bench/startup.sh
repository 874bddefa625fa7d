#!/usr/bin/env bash
# Start-up of the saver in a host's window, the way xscreensaver starts it:
# the time from launch to the first picture it presents, and its peak
# resident memory, at 1280x720, 1920x1080 and 3840x2160.
#
#   bench/startup.sh [-c [-t MB/s]] [-r ROUNDS] [-z WxH,...] PROGRAM...
#
#   -c  cold: the page cache dropped before every launch (root only), so the
#       program, its libraries and its painting come from the disk
#   -t  with -c: the programs read the disk at no more than this many MB/s
#       (10^6 bytes), as from an SD card; root and cgroup v1's blkio
#   -r  launches of every program per size (default 8)
#   -z  sizes, comma-separated (default 1280x720,1920x1080,3840x2160)
#
# Each size gets its own virtual X server (Xvfb) of that size. A small probe
# (bench/startup_probe.c, compiled here with cc against Xlib) opens a black
# window covering it, starts PROGRAM --window-id ID and watches three rows of
# the window until one of its pixels is lit; that is launch to first picture.
# Peak RSS is VmHWM half a second after the first picture; cpu_ms is the CPU
# time (all threads) the program had used by the first picture, which a busy
# machine disturbs less than the wall time. Programs are
# launched interleaved, round by round, so that a before and an after build
# share the machine's load of the moment: compare them within one run. Each
# launch is printed, then the median per size and program.
set -euo pipefail

rounds=8
sizes="1280x720,1920x1080,3840x2160"
cold=0
throttle=""
usage() { awk 'NR == 1 { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "$0"; }

while getopts "ct:r:z:h" option; do
    case "$option" in
        c) cold=1 ;;
        t) throttle="$OPTARG" ;;
        r) rounds="$OPTARG" ;;
        z) sizes="$OPTARG" ;;
        h) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
if (($# == 0)); then
    echo "startup.sh: give at least one program to measure" >&2
    exit 2
fi
if [[ ! "$rounds" =~ ^[1-9][0-9]*$ ]]; then
    echo "startup.sh: -r takes a positive whole number" >&2
    exit 2
fi
for program in "$@"; do
    if [[ ! -x "$program" || -d "$program" ]]; then
        echo "startup.sh: $program is not an executable program" >&2
        exit 2
    fi
done
if ((cold)) && [[ ! -w /proc/sys/vm/drop_caches ]]; then
    echo "startup.sh: -c drops the page cache, which needs root" >&2
    exit 2
fi
if [[ -n "$throttle" ]] && { ((!cold)) || [[ ! "$throttle" =~ ^[1-9][0-9]*$ ]]; }; then
    echo "startup.sh: -t takes a whole number of MB/s, and -c with it" >&2
    exit 2
fi
for tool in Xvfb cc; do
    if ! command -v "$tool" >/dev/null; then
        echo "startup.sh: $tool is needed (apt-get install xvfb gcc libx11-dev)" >&2
        exit 2
    fi
done

scratch="$(mktemp -d)"
server_pid=""
throttled=""
cleanup() {
    if [[ -n "$server_pid" ]]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    if [[ -n "$throttled" ]]; then rmdir "$throttled" 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

probe="$scratch/startup_probe"
cc -O2 -o "$probe" "$(dirname "$0")/startup_probe.c" -lX11

# A blkio group whose reads from the disk under the first program are held
# to the rate; each launch's probe joins it, and the program with it.
if [[ -n "$throttle" ]]; then
    throttled="/sys/fs/cgroup/blkio/ravelmoor-startup-$$"
    if ! mkdir "$throttled" 2>/dev/null; then
        throttled=""
        echo "startup.sh: -t needs cgroup v1's blkio controller at /sys/fs/cgroup/blkio" >&2
        exit 2
    fi
    device="$(stat -L -c '%Hd:%Ld' "$1")"
    echo "$device $((throttle * 1000000))" >"$throttled/blkio.throttle.read_bps_device"
fi

# Starts Xvfb at $1 (WxH) on a free display that it picks; sets server_pid and display.
start_server() {
    local size="$1" ready="$scratch/display"
    : >"$ready"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$ready" 2>"$scratch/xvfb.log" &
    server_pid=$!
    for _ in $(seq 100); do
        if [[ -s "$ready" ]] && grep -q '^[0-9]' "$ready"; then
            display=":$(head -n 1 "$ready" | tr -dc '0-9')"
            return 0
        fi
        if ! kill -0 "$server_pid" 2>/dev/null; then break; fi
        sleep 0.1
    done
    echo "startup.sh: Xvfb did not start at $size:" >&2
    cat "$scratch/xvfb.log" >&2
    exit 1
}

printf '%-10s %-5s %-9s %-7s %-7s %s\n' "size" "round" "first_ms" "cpu_ms" "rss_MB" "program"
IFS=',' read -r -a size_list <<<"$sizes"
for size in "${size_list[@]}"; do
    if [[ ! "$size" =~ ^([0-9]+)x([0-9]+)$ ]]; then
        echo "startup.sh: $size is not a size like 1920x1080" >&2
        exit 2
    fi
    width="${BASH_REMATCH[1]}"
    height="${BASH_REMATCH[2]}"
    start_server "$size"
    for round in $(seq "$rounds"); do
        for index in $(seq 0 $(($# - 1))); do
            program="${*:$((index + 1)):1}"
            if ((cold)); then
                sync
                echo 3 >/proc/sys/vm/drop_caches
            fi
            read -r ms kb cpu < <(
                if [[ -n "$throttled" ]]; then echo "$BASHPID" >"$throttled/cgroup.procs"; fi
                DISPLAY="$display" exec "$probe" "$program" "$width" "$height"
            )
            printf '%-10s %-5s %-9s %-7s %-7s %s\n' "$size" "$round" "$ms" "$cpu" "$((kb / 1024))" \
                "$program"
            echo "$size $index $ms $kb $cpu" >>"$scratch/results"
        done
    done
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
done

# The median of the numbers on standard input, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo
echo "medians"
printf '%-10s %-9s %-7s %-7s %s\n' "size" "first_ms" "cpu_ms" "rss_MB" "program"
for size in "${size_list[@]}"; do
    for index in $(seq 0 $(($# - 1))); do
        program="${*:$((index + 1)):1}"
        ms="$(awk -v s="$size" -v i="$index" '$1 == s && $2 == i { print $3 }' "$scratch/results" | median)"
        kb="$(awk -v s="$size" -v i="$index" '$1 == s && $2 == i { print $4 }' "$scratch/results" | median)"
        cpu="$(awk -v s="$size" -v i="$index" '$1 == s && $2 == i { print $5 }' "$scratch/results" | median)"
        printf '%-10s %-9s %-7s %-7s %s\n' "$size" "$ms" "$cpu" "$((${kb%.*} / 1024))" "$program"
    done
done
