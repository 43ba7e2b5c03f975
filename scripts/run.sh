#!/usr/bin/env bash
# Installs what is needed, builds Vornick (release) and runs it silently against
# the simulated mixer, started in update mode as a mixer the user has switched:
# the sample firmware file beside the program is sent to it, and the debug log
# on the console shows the device, the versions, the progress and the result.
#
# Extra arguments go to Vornick. QL_SIMULATED_MIXER may be set to another
# simulated mixer (see platform/midi/MidiBackend.h), e.g. "normal,version=1.1.5.4".
set -euo pipefail
exec "$(dirname "$0")/run-program.sh" Vornick QL_SIMULATED_MIXER update "$@"
