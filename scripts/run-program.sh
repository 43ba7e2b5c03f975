#!/usr/bin/env bash
# The common part of run.sh and run-zellary.sh: installs what is needed,
# builds one updater program (release) and runs it silently with its debug log
# on the console, against the simulated mixer named by an environment variable.
#
# Usage: run-program.sh <program> <variable> <default setting> [arguments...]
# The variable keeps a value the caller set, else gets the default; the
# arguments go to the program.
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
export "$variable=${!variable:-$default}"
echo "run: $variable=${!variable} $program -SILENT -DEBUG_CONSOLE $*"

status=0
"$program" -SILENT -DEBUG_CONSOLE "$@" || status=$?
# The updaters end with 1 after every run that started (quiet ends included)
# and with -1 (255) when their start-up failed.
echo "run: $name ended with exit code $status"
if [[ $status -eq 1 ]]; then
  exit 0
fi
exit "$status"
