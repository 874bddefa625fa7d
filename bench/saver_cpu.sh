#!/usr/bin/env bash
# CPU share and peak memory of the real fullscreen saver, the way it runs on a
# desk: each program given runs fullscreen on its own virtual X server (Xvfb)
# at 1280x720, 1920x1080 and 3840x2160 for about 20 s, and the script prints
# its CPU share of one core and its peak resident memory.
#
#   bench/saver_cpu.sh [-s SECONDS] [-w WARMUP] [-r ROUNDS] [-z WxH,...] PROGRAM...
#
#   -s  seconds measured per run (default 20)
#   -w  seconds the saver runs before measuring starts, so that loading the
#       painting and building the layers are left out (default 3)
#   -r  rounds: every program is measured this many times per size (default 1)
#   -z  sizes, comma-separated (default 1280x720,1920x1080,3840x2160)
#
# Several programs (a "before" and an "after" build, say) are measured
# interleaved, size by size and round by round, on the same server, so their
# figures share the machine's load of the moment: compare them within a run.
#
# CPU share = (utime + stime) / wall time over the measured window, from
# /proc/PID/stat in clock ticks (getconf CLK_TCK); 100 % is one core busy.
# Peak RSS = VmHWM from /proc/PID/status, read just before the saver is
# stopped. The X server's own work (receiving the frames) is not counted.
# A saver held below 30 frames per second (by a slow or busy X server) uses
# less CPU, so the script also prints its write system calls per second
# (syscw in /proc/PID/io), which the saver makes about once per presented
# frame, and the CPU milliseconds per such write: about the cost of a frame.
set -euo pipefail

bench=saver_cpu.sh
seconds=20
warmup=3
rounds=1
sizes="1280x720,1920x1080,3840x2160"
extra_options="s:w:"
extra_option() {
    case "$1" in
        s) seconds="$2" ;;
        w) warmup="$2" ;;
    esac
}
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
read_options "$@"
need_tools "xvfb" Xvfb getconf

ticks_per_second="$(getconf CLK_TCK)"

# utime + stime of a process, in clock ticks. The command name (field 2) may
# hold spaces, so fields are counted after its closing parenthesis.
cpu_ticks() {
    local stat
    stat="$(cat "/proc/$1/stat")"
    stat="${stat##*) }"
    # shellcheck disable=SC2086  # split into fields on purpose
    set -- $stat
    # Fields 14 and 15 of the full line are the 12th and 13th after the name.
    echo $((${12} + ${13}))
}

now_ns() { date +%s%N; }

write_calls() { awk '/^syscw:/ {print $2}' "/proc/$1/io"; }

# Runs program $1 fullscreen on $display; prints "cpu_percent rss_mb
# writes_per_second cpu_ms_per_write".
measure() {
    local program="$1"
    DISPLAY="$display" "$program" >"$scratch/saver.out" 2>&1 &
    saver_pid=$!
    sleep "$warmup"
    if ! kill -0 "$saver_pid" 2>/dev/null; then
        echo "saver_cpu.sh: $program stopped early:" >&2
        cat "$scratch/saver.out" >&2
        saver_pid=""
        exit 1
    fi
    local ticks_0 wall_0 writes_0 ticks_1 wall_1 writes_1 hwm
    ticks_0="$(cpu_ticks "$saver_pid")"
    writes_0="$(write_calls "$saver_pid")"
    wall_0="$(now_ns)"
    sleep "$seconds"
    ticks_1="$(cpu_ticks "$saver_pid")"
    writes_1="$(write_calls "$saver_pid")"
    wall_1="$(now_ns)"
    hwm="$(awk '/^VmHWM:/ {print $2}' "/proc/$saver_pid/status")"
    stop "$saver_pid"
    saver_pid=""
    awk -v t=$((ticks_1 - ticks_0)) -v hz="$ticks_per_second" -v ns=$((wall_1 - wall_0)) \
        -v kb="$hwm" -v writes=$((writes_1 - writes_0)) 'BEGIN {
            wall = ns / 1e9
            cpu = t / hz
            per_write = writes > 0 ? sprintf("%.1f", 1000 * cpu / writes) : "-"
            printf "%.1f %.0f %.1f %s\n", 100 * cpu / wall, kb / 1024, writes / wall, per_write
        }'
}

printf '%-10s %-5s %-7s %-7s %-9s %-10s %s\n' "size" "round" "cpu_%" "rss_MB" \
    "writes/s" "ms/write" "program"
for size in "${size_list[@]}"; do
    start_server "$size"
    for round in $(seq "$rounds"); do
        for program in "${programs[@]}"; do
            # Called in this shell, not a subshell, so the trap knows its pid.
            measure "$program" >"$scratch/result"
            read -r cpu rss writes per_write <"$scratch/result"
            printf '%-10s %-5s %-7s %-7s %-9s %-10s %s\n' "$size" "$round" "$cpu" "$rss" \
                "$writes" "$per_write" "$program"
        done
    done
    stop_server
done
