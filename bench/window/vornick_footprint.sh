#!/usr/bin/env bash
# What the windowed Vornick costs the machine: resident memory and threads
# while its window waits for the user, and the share of one core it takes
# while its window follows an update. It runs the release build on an X
# server of its own (Xvfb) against the simulated MIDI mixer and reads /proc.
#
#   bench/window/vornick_footprint.sh [path to Vornick]
#
# Default program: build/release/FirmwareUpdater/Vornick/Vornick (build it
# with `cmake --preset release && cmake --build --preset release`). Prints
# each figure beside its target; the exit code is 1 when one is over it.
set -euo pipefail
cd "$(dirname "$0")/../.."

program=${1:-build/release/FirmwareUpdater/Vornick/Vornick}
[[ -x "$program" ]] || { echo "no program at $program" >&2; exit 2; }
sample="$(dirname "$program")/KQ27DSP_FULL.syx"

readonly max_rss_kb=$((30 * 1024)) max_threads=8 max_cpu_percent=3

work=$(mktemp -d)
xvfb_pid="" vornick_pid=""
cleanup() {
  [[ -n "$vornick_pid" ]] && kill "$vornick_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A server of our own; it names its display number once it listens.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 1 300); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"

# Starts Vornick against the mixer given; waits until its window is up.
start() {
  mkdir -p "$work/run"
  rm -f "$work/log"
  XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" QL_COMMON_APPDATA="$work/common" \
    QL_REGISTRY_ROOT="$work/registry" QL_SIMULATED_MIXER="$1" "$program" -DEBUG_CONSOLE "${@:2}" >"$work/log" 2>&1 &
  vornick_pid=$!
  for _ in $(seq 1 600); do grep -q "the main window is shown" "$work/log" && break; sleep 0.1; done
  grep -q "the main window is shown" "$work/log" || { echo "no window:"; cat "$work/log"; exit 2; }
}
stop() {
  kill "$vornick_pid"
  wait "$vornick_pid" 2>/dev/null || true
  vornick_pid=""
}
field() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$vornick_pid/status"; }
# utime + stime of the process, in clock ticks.
ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$vornick_pid/stat"; }

status=0
report() {  # name, value, target, unit
  local verdict=ok
  awk -v v="$2" -v t="$3" 'BEGIN { exit !(v > t) }' && verdict=OVER && status=1
  printf '%-30s %8s %-3s (target at most %s) %s\n' "$1" "$2" "$4" "$3" "$verdict"
}

# Idle: the window waits for the user; a few seconds to settle.
start normal
sleep 3
report "idle: resident memory" "$(field VmRSS)" "$max_rss_kb" kB
report "idle: threads" "$(field Threads)" "$max_threads" ""
stop

# An update followed by the window: a long stream (the sample eight times),
# measured over ten seconds of its transfer.
for _ in 1 2 3 4 5 6 7 8; do cat "$sample"; done >"$work/Long.syx"
start update "-ABSOLUTE_FIRMWARE_FILE_PATH=$work/Long.syx"
window=$(xdotool search --onlyvisible --pid "$vornick_pid" | head -1)
for _ in $(seq 1 20); do
  xdotool mousemove --window "$window" 408 444 click 1
  for _ in $(seq 1 30); do grep -q "Vornick: progress" "$work/log" && break 2; sleep 0.1; done
done
grep -q "Vornick: progress" "$work/log" || { echo "the update did not start:"; cat "$work/log"; exit 2; }
hz=$(getconf CLK_TCK)
before=$(ticks) start_ns=$(date +%s%N)
sleep 10
grep -q "update finished" "$work/log" && { echo "the transfer ended inside the measurement: make the stream longer"; exit 2; }
after=$(ticks) end_ns=$(date +%s%N)
share=$(awk -v t=$((after - before)) -v hz="$hz" -v ns=$((end_ns - start_ns)) 'BEGIN { printf "%.2f", 100 * t / hz / (ns / 1e9) }')
report "update: share of one core" "$share" "$max_cpu_percent" "%"
stop
exit $status
