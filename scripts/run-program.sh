#!/usr/bin/env bash
# The common part of run.sh and run-zellary.sh: installs what is needed,
# builds one updater program (release) and runs it with its debug log on the
# console, against the simulated mixer named by an environment variable.
#
# Usage: run-program.sh <program> <variable> <default setting> [arguments...]
# The variable keeps a value the caller set, else gets the default; the
# arguments go to the program. The program runs silently (-SILENT), unless
# RUN_WINDOWED_SETTING is set and an X display answers: then it opens its
# window, and the variable's default is RUN_WINDOWED_SETTING, in which
# @SAMPLE_SIZE@ stands for the size of the program's sample firmware file
# (RUN_SAMPLE_FILE, beside the program).
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ $# -lt 3 ]]; then
  echo "usage: $0 <program> <variable> <default setting> [arguments...]" >&2
  exit 2
fi
name=$1
variable=$2
default=$3
shift 3

./scripts/install-deps.sh

cmake --preset release
cmake --build --preset release --target "$name" -j "$(nproc)"

program=build/release/FirmwareUpdater/$name/$name
mode=(-SILENT)
if [[ -n "${RUN_WINDOWED_SETTING:-}" ]]; then
  if [[ -n "${DISPLAY:-}" ]] && xdotool getdisplaygeometry >/dev/null 2>&1; then
    mode=()
    size=$(stat -c %s "$(dirname "$program")/${RUN_SAMPLE_FILE:?}")
    default=${RUN_WINDOWED_SETTING//@SAMPLE_SIZE@/$size}
    echo "run: X display $DISPLAY answers: $name opens its window"
  else
    echo "run: no X display answers (DISPLAY=${DISPLAY:-}): $name runs without its window (-SILENT)"
  fi
fi
export "$variable=${!variable:-$default}"
echo "run: $variable=${!variable} $program ${mode[*]} -DEBUG_CONSOLE $*"

# Through a pipe, so that the script ends only once every program writing to
# the console has ended: the MIDI updater that Zellary starts writes its log
# there too, and outlives Zellary.
set +e
{
  "$program" "${mode[@]}" -DEBUG_CONSOLE "$@"
  status=$?
  # The updaters end with 1 after every run that started (quiet ends
  # included) and with -1 (255) when their start-up failed.
  echo "run: $name ended with exit code $status"
  exit "$status"
} 2>&1 | cat
status=${PIPESTATUS[0]}
set -e
if [[ $status -eq 1 ]]; then
  exit 0
fi
exit "$status"
