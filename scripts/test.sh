#!/usr/bin/env bash
# Installs what is needed, builds every test and runs them: once with
# AddressSanitizer and UndefinedBehaviorSanitizer, then the threaded areas
# again with ThreadSanitizer. Window tests run under a private Xvfb display.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

jobs=$(nproc)

xvfb_pid=""
cleanup() {
  if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

# A display of our own, whatever the caller has.
for n in $(seq 90 120); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    break
  fi
done
for _ in $(seq 1 50); do
  [[ -e "/tmp/.X11-unix/X${DISPLAY#:}" ]] && break
  sleep 0.1
done

# The parsers' fuzz targets, built with clang and run briefly as a smoke test.
cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"
# They run side by side, each from its seed corpus (new inputs go to a
# scratch folder, never into the sources) and for at most 90 seconds; a
# failing one shows its report and fails the run.
run_fuzzer() {
  local out name scratch status=0
  name=$(basename "$1")
  scratch=$(mktemp -d)
  if ! out=$("$1" -runs=200000 -seed=1 -max_total_time=90 "$scratch" "fuzz/corpus/$name" 2>&1); then
    printf '%s\n' "$out" | tail -60
    echo "fuzz: $name FAILED"
    status=1
  else
    echo "fuzz: $name: $(printf '%s\n' "$out" | tail -1)"
  fi
  rm -rf "$scratch"
  return $status
}
export -f run_fuzzer
printf '%s\n' build/fuzz/fuzz/*_fuzz | xargs -P "$jobs" -I{} bash -c 'run_fuzzer "$1"' _ {}

cmake --preset test
cmake --build --preset test -j "$jobs"
ctest --preset test

cmake --preset tsan
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan
