#!/usr/bin/env bash
# Installs what is needed, builds Vornick (release) and runs it silently against
# the simulated mixer, started in update mode as a mixer the user has switched:
# the sample firmware file beside the program is sent to it, and the debug log
# on the console shows the device, the versions, the progress and the result.
#
# Extra arguments go to Vornick. QL_SIMULATED_MIXER may be set to another
# simulated mixer (see platform/midi/MidiBackend.h), e.g. "normal,version=1.1.5.4".
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

cmake --preset release
cmake --build --preset release --target Vornick -j "$(nproc)"

program=build/release/FirmwareUpdater/Vornick/Vornick
export QL_SIMULATED_MIXER="${QL_SIMULATED_MIXER:-update}"
echo "run: QL_SIMULATED_MIXER=$QL_SIMULATED_MIXER $program -SILENT -DEBUG_CONSOLE $*"

status=0
"$program" -SILENT -DEBUG_CONSOLE "$@" || status=$?
# Vornick ends with 1 after every run that started (quiet ends included) and
# with -1 (255) when its start-up failed.
echo "run: Vornick ended with exit code $status"
if [[ $status -eq 1 ]]; then
  exit 0
fi
exit "$status"
