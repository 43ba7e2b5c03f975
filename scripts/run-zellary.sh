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
exec "$(dirname "$0")/run-program.sh" Zellary QL_SIMULATED_USB_MIXER release=0099 "$@"
