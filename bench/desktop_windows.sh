#!/usr/bin/env bash
# What other people's windows cost the desktop background: each program given
# runs as `--root` under openbox on its own virtual X server (Xvfb) at
# 1280x720, beside
#   none       no other window;
#   drag       500 small windows and one 400x300 window moved every 16 ms;
#   unmapped   1000 windows created and never shown;
# and the script prints its CPU share of one core and its frames per second.
#
#   bench/desktop_windows.sh [-s SECONDS] [-w WARMUP] [-r ROUNDS] [-z WxH] PROGRAM...
#
#   -s  seconds measured per run (default 10)
#   -w  seconds the background runs before measuring starts (default 3)
#   -r  rounds: every program is measured this many times per case (default 1)
#   -z  the screen's size (default 1280x720)
#
# The programs (a "before" and an "after" build, say) are measured in turn,
# case by case and round by round, on the same server, so their figures share
# the machine's load of the moment: compare them within a run.
#
# CPU share = (utime + stime) / wall time over the measured window, from
# /proc/PID/stat; 100 % is one core busy. Frames per second = write system
# calls per second (syscw in /proc/PID/io), which the saver makes about once
# per presented frame. The windows come from bench/window_storm.c, compiled
# here with cc against Xlib; openbox's and the X server's own work are not
# counted.
set -euo pipefail

bench=desktop_windows.sh
seconds=10
warmup=3
rounds=1
sizes="1280x720"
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
need_tools "xvfb openbox build-essential" Xvfb openbox cc getconf

ticks_per_second="$(getconf CLK_TCK)"
storm="$scratch/window_storm"
cc -O2 -o "$storm" "$(dirname "$0")/window_storm.c" -lX11
storm_pid=""
manager_pid=""
trap 'stop "$storm_pid"; stop "$manager_pid"; cleanup' EXIT

cpu_ticks() {
    local stat
    stat="$(cat "/proc/$1/stat")"
    stat="${stat##*) }"
    # shellcheck disable=SC2086  # split into fields on purpose
    set -- $stat
    echo $((${12} + ${13}))
}

now_ns() { date +%s%N; }

write_calls() { awk '/^syscw:/ {print $2}' "/proc/$1/io"; }

# Starts the windows of case $1 and waits until they are all there.
start_storm() {
    local arguments=()
    case "$1" in
        none) return 0 ;;
        drag) arguments=(500 -d) ;;
        unmapped) arguments=(1000 -u) ;;
    esac
    DISPLAY="$display" "$storm" "${arguments[@]}" >"$scratch/storm.out" 2>&1 &
    storm_pid=$!
    for _ in $(seq 200); do
        grep -q ready "$scratch/storm.out" 2>/dev/null && return 0
        sleep 0.05
    done
    echo "$bench: the windows did not appear:" >&2
    cat "$scratch/storm.out" >&2
    exit 1
}

# Runs program $1 as the background on $display; prints "cpu_percent fps".
measure() {
    local program="$1"
    DISPLAY="$display" "$program" --root >"$scratch/saver.out" 2>&1 &
    saver_pid=$!
    sleep "$warmup"
    if ! kill -0 "$saver_pid" 2>/dev/null; then
        echo "$bench: $program stopped early:" >&2
        cat "$scratch/saver.out" >&2
        saver_pid=""
        exit 1
    fi
    local ticks_0 wall_0 writes_0 ticks_1 wall_1 writes_1
    ticks_0="$(cpu_ticks "$saver_pid")"
    writes_0="$(write_calls "$saver_pid")"
    wall_0="$(now_ns)"
    sleep "$seconds"
    ticks_1="$(cpu_ticks "$saver_pid")"
    writes_1="$(write_calls "$saver_pid")"
    wall_1="$(now_ns)"
    stop "$saver_pid"
    saver_pid=""
    awk -v t=$((ticks_1 - ticks_0)) -v hz="$ticks_per_second" -v ns=$((wall_1 - wall_0)) \
        -v writes=$((writes_1 - writes_0)) 'BEGIN {
            wall = ns / 1e9
            printf "%.1f %.1f\n", 100 * t / hz / wall, writes / wall
        }'
}

printf '%-9s %-5s %-7s %-6s %s\n' "case" "round" "cpu_%" "fps" "program"
for case_name in none drag unmapped; do
    start_server "${size_list[0]}"
    DISPLAY="$display" openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
    manager_pid=$!
    sleep 1
    start_storm "$case_name"
    for round in $(seq "$rounds"); do
        for program in "${programs[@]}"; do
            measure "$program" >"$scratch/result"
            read -r cpu fps <"$scratch/result"
            printf '%-9s %-5s %-7s %-6s %s\n' "$case_name" "$round" "$cpu" "$fps" "$program"
        done
    done
    stop "$storm_pid"
    storm_pid=""
    stop "$manager_pid"
    manager_pid=""
    stop_server
done
