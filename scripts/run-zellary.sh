#!/usr/bin/env bash
# Installs what is needed, builds Zellary (release) and runs it against a
# simulated USB mixer with older firmware (release 0.9.9).
#
# With an X display (DISPLAY set and answering) Zellary opens its window: the
# mixer is found in its runtime identity, "UPDATE FIRMWARE" has it restart
# into update mode and takes the sample image beside the program in 64-byte
# DFU blocks, and once the mixer is back with version 1.0.0 Zellary starts the
# MIDI updater (Vornick, in the STM32 folder beside it, against its own
# simulated mixer) and ends. Without a display Zellary runs silently
# (-SILENT): it updates the mixer at once, waits for it to come back, and ends
# without starting Vornick. Either way the debug log on the console shows each
# step.
#
# Extra arguments go to Zellary. QL_SIMULATED_USB_MIXER may be set to another
# simulated mixer (see platform/usb/sim/SimUsbConfig.h), e.g. "update,busy=1,poll=5";
# QL_SIMULATED_MIXER to the MIDI mixer Vornick finds (platform/midi/MidiBackend.h).
set -euo pipefail
export RUN_SAMPLE_FILE=kq27_xmos_update_0x0100.bin
export RUN_WINDOWED_SETTING="release=0099"
export QL_SIMULATED_MIXER="${QL_SIMULATED_MIXER:-update}"
# Vornick is started without options: its log reaches the console this way.
export QL_DEBUG_STDERR="${QL_DEBUG_STDERR:-1}"
exec "$(dirname "$0")/run-program.sh" Zellary QL_SIMULATED_USB_MIXER release=0099 "$@"
