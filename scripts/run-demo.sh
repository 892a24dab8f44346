#!/bin/sh
# The main job: until downloads land, computes the distance of a real
# cross-country leg with logvane-cli. Arguments, when given, go to
# logvane-cli instead.
set -eu
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$jobs" --target logvane-cli >/dev/null
if [ $# -gt 0 ]; then
  exec build/release/apps/logvane-cli/logvane-cli "$@"
fi
echo "Distance from Annecy launch (Forclaz) to the Grand Bornand turnpoint:"
exec build/release/apps/logvane-cli/logvane-cli distance "N 45 48 47" "E 6 14 48" "N45 54.35" "E6 25.7"
