#!/bin/sh
# Builds the fuzz targets with clang and libFuzzer (-fsanitize=fuzzer,
# address,undefined: the libraries get fuzzer-no-link, each target links
# with fuzzer itself) in build/fuzz and runs each for a bounded
# number of inputs, seeded with copies of the shared IGC files.
# FUZZ_RUNS sets the number of inputs (default 200000).
set -eu
cd "$(dirname "$0")/.."

runs=${FUZZ_RUNS:-200000}
jobs=$(nproc 2>/dev/null || echo 2)
shared=$(scripts/shared-data.sh)

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLOGVANE_FUZZ=ON -DLOGVANE_TESTS=OFF -DLOGVANE_BENCH=OFF \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build/fuzz -j "$jobs" --target fuzz_igc_parse fuzz_garmin_packets fuzz_synthetic_track fuzz_xml_walk fuzz_gpx_read fuzz_kml_read fuzz_waypoint_file
cmake --build build/fuzz -j "$jobs" --target fuzz_openair_read

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT INT TERM

# fuzz TITLE TARGET SEEDS MAX_LEN MAX_SECONDS [FLAGS...]: runs one target for
# $runs inputs (or MAX_SECONDS) on its seed folder; on a finding prints the
# end of its log, keeps the inputs that caused it under build/fuzz/artifacts
# and fails.
fuzz() {
  title=$1 target=$2 seeds=$3 max_len=$4 max_time=$5
  shift 5
  echo "== fuzz $title ($runs runs)" >&2
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build/fuzz/fuzz/$target" -runs="$runs" -max_len="$max_len" -max_total_time="$max_time" "$@" \
    -artifact_prefix="$corpus/" -print_final_stats=0 "$corpus/$seeds" 2>"$corpus/$seeds.log" || {
      tail -50 "$corpus/$seeds.log" >&2
      for a in "$corpus"/crash-* "$corpus"/leak-* "$corpus"/timeout-* "$corpus"/oom-*; do
        [ -f "$a" ] && mkdir -p build/fuzz/artifacts && cp "$a" build/fuzz/artifacts/ &&
          echo "kept build/fuzz/artifacts/$(basename "$a")" >&2
      done
      exit 1
    }
  tail -1 "$corpus/$seeds.log" >&2
}

# Seeds: the shared IGC files, copied; the fuzzer writes only into the copy.
mkdir -p "$corpus/igc"
for f in "$shared"/igc/*.igc "$shared"/igc/*.IGC; do
  [ -f "$f" ] && cp "$f" "$corpus/igc/"
done
fuzz ParseIgcText igc/fuzz_igc_parse igc 65536 100

# The synthetic test-track decoder, seeded with a few tracks of its own.
mkdir -p "$corpus/synthetic"
printf '6000,0,60\n3000,5000,60\n0,0,60\n' >"$corpus/synthetic/triangle"
printf '100,0,5\r\n-20, 7 ,3\r\n0,0,0\n' >"$corpus/synthetic/lines"
fuzz DecodeSyntheticTrack analysis/fuzz_synthetic_track synthetic 4096 60 -rss_limit_mb=2048

# Seeds for the Garmin parser: framed packets of the kinds a receiver sends.
mkdir -p "$corpus/garmin"
printf '\020\376\000\002\020\003' >"$corpus/garmin/product-request"
printf '\020\006\002\376\000\372\020\003' >"$corpus/garmin/ack"
printf '\020\033\002\020\020\000\323\020\003' >"$corpus/garmin/records-dle"
fuzz "Garmin link parser and records" garmin/fuzz_garmin_packets garmin 4096 100

# The XML walk, seeded with copies of the shared GPX and KML files.
mkdir -p "$corpus/xml"
for f in "$shared"/gpx/*.gpx "$shared"/kml/*.kml "$shared"/kml/*.gpx; do
  [ -f "$f" ] && [ "$(wc -c <"$f")" -le 65536 ] && cp "$f" "$corpus/xml/"
done
fuzz "XML scanner and structural checks" xml/fuzz_xml_walk xml 65536 60
fuzz "GPX track and waypoint readers" gpx/fuzz_gpx_read xml 65536 60
fuzz "KML track reader and logbook scan" kml/fuzz_kml_read xml 65536 60

# The waypoint files, seeded with the shared Ozi, CUP, GPX and KML files.
mkdir -p "$corpus/waypoints"
for f in "$shared"/ozi/*.wpt "$shared"/cup/*.cup "$shared"/gpx/*.gpx "$shared"/kml/*.kml "$shared"/other/*.wpt; do
  [ -f "$f" ] && [ "$(wc -c <"$f")" -le 65536 ] && cp "$f" "$corpus/waypoints/"
done
printf '$FormatGEO\r\nTOP       N 46 30 15.50    E 007 45 00.00  2970  SUMMIT\r\n' >"$corpus/waypoints/geo"
printf '$FormatUTM\r\nTOP      32T   0398000   5150000   120  SUMMIT\r\n' >"$corpus/waypoints/utm"
fuzz "Waypoint file readers and writers" waypoints/fuzz_waypoint_file waypoints 65536 60

# The OpenAir reader, seeded with copies of the shared OpenAir files.
mkdir -p "$corpus/openair"
for f in "$shared"/openair/*.txt "$shared"/openair/*.openair; do
  [ -f "$f" ] && cp "$f" "$corpus/openair/"
done
fuzz ParseOpenAirText airspace/fuzz_openair_read openair 65536 60
