#!/bin/sh
# The main job: logvane's unattended batch download of a Flytec/IQ
# instrument's latest flight into a folder, as an IGC file made of the
# instrument's own text, under the automatic name.
#
# Without arguments the instrument is the virtual one of logvane-sim,
# holding a real Brauniger Compeo+ flight when the shared test data is at
# hand (scripts/shared-data.sh finds it; else its built-in flights). With
# an argument, the device path of a real instrument's port
# (scripts/run-demo.sh /dev/ttyUSB0), the flight comes from that
# instrument instead.
#
# The port is handed to logvane through its settings file in a temporary
# configuration folder (XDG_CONFIG_HOME); the user's own settings are
# neither read nor changed. The flights go to build/demo-flights/ (or
# $LOGVANE_DEMO_DIR); every run adds the next flight number.
set -eu
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
# Without the shared test data the build leaves the tests out (they read
# it); the demo needs only the two programs.
tests=""
data=$(scripts/shared-data.sh 2>/dev/null) || { data=""; tests=-DLOGVANE_TESTS=OFF; }
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $tests >/dev/null
cmake --build build/release -j "$jobs" --target logvane logvane-sim >/dev/null

logvane=build/release/apps/logvane/logvane
sim=build/release/apps/logvane-sim/logvane-sim
out=${LOGVANE_DEMO_DIR:-$PWD/build/demo-flights}
mkdir -p "$out"
out=$(cd "$out" && pwd)

work=$(mktemp -d)
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# Starts logvane-sim (unpaced, so that the demo is quick) with the given
# instrument arguments; sets port to the terminal it serves, or leaves it
# empty when the simulator ended at once.
start_sim() {
  "$sim" --baud 0 "$@" >"$work/sim.out" 2>"$work/sim.err" &
  sim_pid=$!
  port=""
  tries=0
  while [ -z "$port" ] && [ $tries -lt 100 ]; do
    port=$(head -n 1 "$work/sim.out" 2>/dev/null || true)
    if [ -z "$port" ] && ! kill -0 "$sim_pid" 2>/dev/null; then
      wait "$sim_pid" 2>/dev/null || true
      sim_pid=""
      return 0
    fi
    [ -n "$port" ] || sleep 0.1
    tries=$((tries + 1))
  done
}

if [ $# -gt 0 ]; then
  port=$1
  echo "Downloading the latest flight from the instrument on $port"
else
  flight=""
  if [ -n "$data" ] && [ -f "$data/igc/goigc_brauniger-compeo+_2008-09-05.igc" ]; then
    flight=$data/igc/goigc_brauniger-compeo+_2008-09-05.igc
  fi
  port=""
  if [ -n "$flight" ]; then
    start_sim flytec "$flight"
  fi
  if [ -n "$port" ]; then
    echo "Virtual Flytec/IQ instrument on $port, holding the flight $(basename "$flight")"
  else
    [ -n "$data" ] || echo "(no shared test data: scripts/shared-data.sh says where it looked)"
    [ -z "$flight" ] || echo "(this logvane-sim serves its built-in flights only)"
    start_sim flytec
    if [ -z "$port" ]; then
      cat "$work/sim.err" >&2
      exit 1
    fi
    echo "Virtual Flytec/IQ instrument on $port, holding its built-in flights"
  fi
fi

mkdir -p "$work/config/logvane"
printf 'PortName=%s\n' "$port" >"$work/config/logvane/settings.ini"
: >"$work/before"
ls -1 "$out" >"$work/before" 2>/dev/null || true

echo "Running: logvane /GPS=IQCOMPEO /IGC_LOG=$out/ /EXIT /WIN=0"
status=0
XDG_CONFIG_HOME="$work/config" "$logvane" /GPS=IQCOMPEO "/IGC_LOG=$out/" /EXIT /WIN=0 || status=$?

written=""
for name in $(ls -1 "$out"); do
  if ! grep -qxF "$name" "$work/before"; then written="$written $name"; fi
done
if [ -z "$written" ]; then
  echo "Nothing was written (logvane's exit code: $status)"
  exit 1
fi
for name in $written; do
  file="$out/$name"
  echo "Written: $file"
  echo "  $(wc -c <"$file") bytes, $(grep -c '^B' "$file") fixes, recorder $(head -n 1 "$file" | tr -d '\r')," \
    "date record $(grep -m 1 '^HFDTE' "$file" | tr -d '\r')," \
    "$(grep -q '^G' "$file" && echo 'signed (G record)' || echo 'no G record')"
done
exit "$status"
