#!/bin/sh
# Prints the folder of the shared test data (real files written by other
# programs and instruments: igc/, gpx/, kml/, ...), read by the tests, the
# fuzz seeds and the demo; or fails, saying where it looked. The one place
# that knows where the data is; the build and the scripts ask it.
#
# Looked up in this order:
#   1. $LOGVANE_SHARED_DATA when it is set (it must then be the folder);
#   2. <checkout>/../shared/data, <checkout> being the repository that
#      holds this script;
#   3. for a checkout cloned from a repository on this machine (origin is a
#      path or a file:// URL): <that repository>/../shared/data, and so on
#      along a chain of such clones.
set -eu
checkout=$(cd "$(dirname "$0")/.." && pwd)

if [ -n "${LOGVANE_SHARED_DATA:-}" ]; then
  if [ -d "$LOGVANE_SHARED_DATA" ]; then
    (cd "$LOGVANE_SHARED_DATA" && pwd -P)
    exit 0
  fi
  echo "shared-data: LOGVANE_SHARED_DATA is set to $LOGVANE_SHARED_DATA, which is not a folder" >&2
  exit 1
fi

tried=""
repo=$checkout
hops=0
while [ -n "$repo" ] && [ "$hops" -lt 8 ]; do
  if [ -d "$repo/../shared/data" ]; then
    (cd "$repo/../shared/data" && pwd -P)
    exit 0
  fi
  tried="$tried
  $repo/../shared/data"
  origin=$(git -C "$repo" remote get-url origin 2>/dev/null || true)
  case $origin in
    file://*) origin=${origin#file://} ;;
    /*) ;;
    *:*) origin="" ;;  # another host (ssh, https): nothing beside it here
    ?*) origin=$repo/$origin ;;
  esac
  next=""
  if [ -n "$origin" ] && [ -d "$origin" ]; then next=$(cd "$origin" && pwd); fi
  if [ "$next" = "$repo" ]; then break; fi
  repo=$next
  hops=$((hops + 1))
done

cat >&2 <<MESSAGE
shared-data: the shared test data (the folder of real files of other programs: igc/, gpx/, kml/, ...) was not found. Looked in:$tried
Set LOGVANE_SHARED_DATA to that folder, or place it at $checkout/../shared/data.
MESSAGE
exit 1
