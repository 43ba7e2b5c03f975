#!/usr/bin/env bash
# Installs what is needed, builds Vornick (release) and runs it against the
# simulated mixer, started in update mode as a mixer the user has switched.
#
# With an X display (DISPLAY set and answering) Vornick opens its window: the
# mixer takes the sample firmware file beside the program when "UPDATE
# FIRMWARE" is clicked, restarts with the new version, and "EXIT" ends the
# program. Without a display Vornick runs silently (-SILENT), sends the file at
# once, and ends; the script says which it does. Either way the debug log on
# the console shows the device, the versions, the progress and the result.
#
# Extra arguments go to Vornick. QL_SIMULATED_MIXER may be set to another
# simulated mixer (see platform/midi/MidiBackend.h), e.g. "normal,version=1.1.5.4".
set -euo pipefail
export RUN_SAMPLE_FILE=KQ27DSP_FULL.syx
export RUN_WINDOWED_SETTING="update,reboot-after=@SAMPLE_SIZE@,reboot-version=1.1.5.4"
exec "$(dirname "$0")/run-program.sh" Vornick QL_SIMULATED_MIXER update "$@"
