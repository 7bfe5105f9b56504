#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The section's worst cases: whole-process times of `quarvik2005 section` on
# dense and tangled lines of up to 32,767 vertices (the most the 16-bit vertex
# counter allows) at distances from 1 to 32,767, measured with hyperfine.
#
#   bench/section_dense.sh [--runs N] [--work DIR] [--program PATH]
#
# Lines (all near one point cloud of 100 borings):
#   zigzag-2000   2,000 vertices 0.1 apart, 1 high (the probe's line)
#   zigzag-32767  the same zigzag, 32,767 vertices
#   scribble      32,767 vertices at random in a 100 x 100 square
#   walk          32,767 steps of up to 10 in x and y at random
#   straight      32,767 vertices 1 apart on one line
# Prints a table: line, distance, median seconds, slowest run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=3
work="${TMPDIR:-/tmp}/quarvik-section-dense"
program="$root/build/apps/quarvik2005/quarvik2005"
while (($#)); do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
command -v hyperfine >/dev/null || { echo "needs hyperfine (bench/setup.sh)" >&2; exit 1; }

mkdir -p "$work/root/Work" "$work/root/bin" "$work/data"
printf '#!/bin/sh\nexit 0\n' > "$work/root/bin/Tondrake.Exe"
chmod +x "$work/root/bin/Tondrake.Exe"
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005]\r\n"Path"="%s"\r\n' \
  "$work/root" > "$work/store.reg"
awk 'BEGIN {
  srand(7);
  printf "{\"type\": \"FeatureCollection\", \"features\": [";
  for (i = 0; i < 100; i++) {
    printf "%s{\"type\": \"Feature\", \"id\": %d, \"properties\": {\"bor\": \"B%d\"}, \"geometry\": {\"type\": \"Point\", \"coordinates\": [%.3f, %.3f]}}",
      (i ? ", " : ""), i + 1, i + 1, 1000 + rand() * 200, 1000 + rand() * 200;
  }
  print "]}";
}' > "$work/data/borings.geojson"

# write_map NAME: the WKT line on standard input becomes NAME.json.
write_map() {
  {
    printf '{"maps": [{"name": "Layers", "extent": [0, 0, 4000, 4000], "layers": ['
    printf '{"name": "Borings", "source": "data/borings.geojson"}], "graphics": ['
    printf '{"geometry": "'
    cat
    printf '", "selected": true}]}]}\n'
  } > "$work/$1.json"
}
line() {  # line KIND COUNT
  awk -v kind="$1" -v n="$2" 'BEGIN {
    srand(11); x = 1000; y = 1000;
    printf "LINESTRING (";
    for (i = 0; i < n; i++) {
      if (kind == "zigzag") { px = 1000 + i * 0.1; py = 1000 + i % 2 }
      else if (kind == "scribble") { px = 1000 + rand() * 100; py = 1000 + rand() * 100 }
      else if (kind == "walk") { x += rand() * 20 - 10; y += rand() * 20 - 10; px = x; py = y }
      else { px = 1000 + i; py = 1000 }
      printf "%s%.6f %.6f", (i ? ", " : ""), px, py;
    }
    printf ")";
  }'
}
line zigzag 2000 | write_map zigzag-2000
line zigzag 32767 | write_map zigzag-32767
line scribble 32767 | write_map scribble
line walk 32767 | write_map walk
line straight 32767 | write_map straight

printf '%-14s %8s %10s %10s\n' line distance median max
for map in zigzag-2000 zigzag-32767 scribble walk straight; do
  for distance in 1 10 1000 32767; do
    hyperfine --runs "$runs" --warmup 0 --style none \
      --export-json "$work/result.json" \
      "cd '$work' && '$program' --map $map.json --registry store.reg --locale en_US section --company K --job J --section S --layer Borings --distance $distance > /dev/null" \
      >/dev/null
    awk -v map="$map" -v distance="$distance" '
      /"median"/ { gsub(/[",]/, ""); median = $2 }
      /"max"/ { gsub(/[",]/, ""); max = $2 }
      END { printf "%-14s %8s %10.2f %10.2f\n", map, distance, median, max }' \
      "$work/result.json"
  done
done
