#!/usr/bin/env bash
# Installs what is needed, builds Zellary (release) and runs it silently against
# a simulated mixer with older firmware (release 0.9.9): Zellary finds it in its
# runtime identity, has it restart into update mode, downloads the sample image
# beside the program, waits for the mixer to come back with version 1.0.0, and
# the debug log on the console shows each step.
#
# Extra arguments go to Zellary. QL_SIMULATED_USB_MIXER may be set to another
# simulated mixer (see platform/usb/sim/SimUsbConfig.h), e.g. "update,busy=1,poll=5".
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

cmake --preset release
cmake --build --preset release --target Zellary -j "$(nproc)"

program=build/release/FirmwareUpdater/Zellary/Zellary
export QL_SIMULATED_USB_MIXER="${QL_SIMULATED_USB_MIXER:-release=0099}"
echo "run: QL_SIMULATED_USB_MIXER=$QL_SIMULATED_USB_MIXER $program -SILENT -DEBUG_CONSOLE $*"

status=0
"$program" -SILENT -DEBUG_CONSOLE "$@" || status=$?
# Zellary ends with 1 after every run that started (quiet ends included) and
# with -1 (255) when its start-up failed.
echo "run: Zellary ended with exit code $status"
if [[ $status -eq 1 ]]; then
  exit 0
fi
exit "$status"
