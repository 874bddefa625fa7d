#!/usr/bin/env bash
# Start-up of the saver in a host's window, the way xscreensaver starts it:
# the time from launch to the first picture it presents, and its peak
# resident memory, at 1280x720, 1920x1080 and 3840x2160.
#
#   bench/startup.sh [-c [-t MB/s]] [-r ROUNDS] [-z WxH,...] PROGRAM...
#
#   -c  cold: the page cache is dropped before every launch, so that the
#       program, its libraries and the painting are read from the disk, as
#       on the first start after boot (needs root). Without it the second
#       and later launches find them all in memory: warm figures.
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

bench=startup.sh
rounds=8
sizes="1280x720,1920x1080,3840x2160"
cold=0
extra_options="ct:"
throttle=""
extra_option() {
    case "$1" in
        c) cold=1 ;;
        t) throttle="$2" ;;
    esac
}
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
read_options "$@"
need_tools "xvfb gcc libx11-dev" Xvfb cc
if ((cold)) && [[ ! -w /proc/sys/vm/drop_caches ]]; then
    refuse "-c drops the page cache, which needs root"
fi
if [[ -n "$throttle" ]] && { ((!cold)) || [[ ! "$throttle" =~ ^[1-9][0-9]*$ ]]; }; then
    refuse "-t takes a whole number of MB/s, and -c with it"
fi

# Writes what is dirty, then lets the kernel forget every clean page it caches.
drop_page_cache() {
    sync
    echo 3 >/proc/sys/vm/drop_caches
}

# The program keeps the painting's copy for a screen size in the user's cache
# folder after its first start at that size; here each program has a folder
# of its own in the run's, so that every run starts without one, as after an
# install, the launches after each size's first find it, and two builds
# never replace each other's files.
# With -c it is read from the disk like the rest.

probe="$scratch/startup_probe"
cc -O2 -o "$probe" "$(dirname "$0")/startup_probe.c" -lX11

# A blkio group whose reads from the disk under the first program are held
# to the rate; each launch's probe joins it, and the program with it.
throttled=""
if [[ -n "$throttle" ]]; then
    throttled="/sys/fs/cgroup/blkio/ravelmoor-startup-$$"
    if ! mkdir "$throttled" 2>/dev/null; then
        refuse "-t needs cgroup v1's blkio controller at /sys/fs/cgroup/blkio"
    fi
    trap 'rmdir "$throttled" 2>/dev/null || true; cleanup' EXIT
    device="$(stat -L -c '%Hd:%Ld' "${programs[0]}")"
    echo "$device $((throttle * 1000000))" >"$throttled/blkio.throttle.read_bps_device"
fi

printf '%-10s %-5s %-9s %-7s %-7s %s\n' "size" "round" "first_ms" "cpu_ms" "rss_MB" "program"
for size in "${size_list[@]}"; do
    width="${size%x*}"
    height="${size#*x}"
    start_server "$size"
    for round in $(seq "$rounds"); do
        for index in "${!programs[@]}"; do
            program="${programs[$index]}"
            if ((cold)); then drop_page_cache; fi
            read -r ms kb cpu < <(
                if [[ -n "$throttled" ]]; then echo "$BASHPID" >"$throttled/cgroup.procs"; fi
                DISPLAY="$display" XDG_CACHE_HOME="$scratch/cache-$index" \
                    exec "$probe" "$program" "$width" "$height"
            )
            printf '%-10s %-5s %-9s %-7s %-7s %s\n' "$size" "$round" "$ms" "$cpu" "$((kb / 1024))" \
                "$program"
            echo "$size $index $ms $kb $cpu" >>"$scratch/results"
        done
    done
    stop_server
done

# The median of the numbers on standard input, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo
echo "medians"
printf '%-10s %-9s %-7s %-7s %s\n' "size" "first_ms" "cpu_ms" "rss_MB" "program"
for size in "${size_list[@]}"; do
    for index in "${!programs[@]}"; do
        program="${programs[$index]}"
        ms="$(awk -v s="$size" -v i="$index" '$1 == s && $2 == i { print $3 }' "$scratch/results" | median)"
        kb="$(awk -v s="$size" -v i="$index" '$1 == s && $2 == i { print $4 }' "$scratch/results" | median)"
        cpu="$(awk -v s="$size" -v i="$index" '$1 == s && $2 == i { print $5 }' "$scratch/results" | median)"
        printf '%-10s %-9s %-7s %-7s %s\n' "$size" "$ms" "$cpu" "$((${kb%.*} / 1024))" "$program"
    done
done
