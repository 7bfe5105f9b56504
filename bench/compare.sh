#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whole-process comparisons of quarvik2005 against the floors: small, plain
# OGR programs (bench/floors/) doing the least work of each action, and the
# tool a user would take instead (ogr2ogr -f CSV). Measured with hyperfine,
# side by side in one run; peak memory with /usr/bin/time -v.
#
#   bench/compare.sh [--runs N] [--rounds N] [--work DIR] [--build DIR]
#                    [--only save|hotlink|section|qgis] [--qgis-runs N]
#
# Generates its data once in the work folder (default
# ${TMPDIR:-/tmp}/quarvik-bench): GeoPackages of 10^4, 10^5 and 10^6 points
# with every feature selected, 20 layers of 10^5 points for the hotlink, a
# 10,000- and a 32,000-vertex line over 10^6 points for the section. Builds
# a Release build (default ./build-bench) and prints one table per round:
# medians, ratios to the floor, and peak memory. Needs hyperfine and GNU
# time (bench/setup.sh installs them).
#
# Where the build has the QGIS host, the same actions run on --host qgis
# too (`--only qgis` runs those alone): the save of the 10^6 points beside
# its own floor (floor_qgis_row_read: QGIS started the same way, the three
# fields of the selected ids through one QgsFeatureRequest, no geometry),
# the hotlink and the section beside the embedded host's figures, and QGIS's
# start-up alone. Those take seconds a run, so they run --qgis-runs times
# (default 3).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=10
rounds=2
work="${TMPDIR:-/tmp}/quarvik-bench"
build="$root/build-bench"
only=""
qgis_runs=3
while (($#)); do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --qgis-runs) qgis_runs=$2; shift 2 ;;
    -h|--help) sed -n '2,26p' "$0"; exit 0 ;;
    *) echo "ERROR: unknown argument $1" >&2; exit 2 ;;
  esac
done
# The programs run from the work folder: both folders as absolute paths.
work=$(realpath -m "$work")
build=$(realpath -m "$build")
for tool in hyperfine /usr/bin/time ogr2ogr gdal-config; do
  command -v "$tool" >/dev/null || {
    echo "ERROR: $tool is missing; run bench/setup.sh" >&2; exit 2; }
done

# --- Build --------------------------------------------------------------
jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))
cmake -S "$root" --preset bench -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target quarvik2005 Quarvik2005ArcGIS \
  quarvik_make_points floor_row_read floor_open_query floor_buffer_query \
  >"$work-build.log" 2>&1 || {
  echo "ERROR: the build failed; see $work-build.log" >&2; exit 1; }
# The QGIS host and its floor, where the build has them.
qgis=""
if grep -q '^QUARVIK_QGIS:BOOL=ON' "$build/CMakeCache.txt"; then
  cmake --build "$build" -j "$jobs" --target quarvik2005qgishost \
    floor_qgis_row_read >>"$work-build.log" 2>&1 || {
    echo "ERROR: the QGIS host's build failed; see $work-build.log" >&2; exit 1; }
  qgis=yes
fi
cli="$build/apps/quarvik2005/quarvik2005"
floors="$build/bench/floors"
make_points="$build/bench/quarvik_make_points"

# --- Data ---------------------------------------------------------------
mkdir -p "$work"
cd "$work"
# The install root: its activator is a program that exits at once, so an
# action's whole hand-off is measured, starting the activator included.
mkdir -p root/Work root/bin
cp /bin/true root/bin/Tondrake.Exe
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005]\r\n"Path"="%s"\r\n' \
  "$work/root" >store.reg

points() {  # points FILE COUNT SEED
  [ -s "$1" ] || "$make_points" "$1" --count "$2" --seed "$3" >/dev/null
}
for n in 10000 100000 1000000; do
  points "points-$n.gpkg" "$n" 2005
  [ -s "save-$n.json" ] || {
    printf '{"maps": [{"extent": [0, 0, 100000, 100000], "layers": [{"name": "Borings", "source": "points-%s.gpkg", "selection": [' "$n"
    seq -s, 1 "$n" | tr -d '\n'
    printf ']}]}]}\n'
  } >"save-$n.json"
done

# Hotlink: 20 layers of 10^5 points; a press at pixel (485, 485) of a
# 1000 x 1000 window over 100 x 100 km searches a circle of radius 500 round
# (50000, 50000). In the first map every layer's template is filled, so
# the first layer is accepted; in the second every template names a field
# the data lacks, so all 20 layers are searched.
hotlink_sources=()
accepting=""
rejecting=""
for i in $(seq -w 0 19); do
  points "hot-$i.gpkg" 100000 "$((2005 + 10#$i))"
  hotlink_sources+=("hot-$i.gpkg")
  printf 'SQLDetail="BOR='"'"'&BOR'"'"' AND DEPTH=&DEPTH"\r\nDB="JUPITER"\r\nFormPage="198"\r\nFormRelation="1301"\r\n' >"Borings$i.lqp"
  printf 'SQLDetail="BOR='"'"'&BOR'"'"' AND X=&NOSUCHFIELD"\r\n' >"Rejected$i.lqp"
  comma=$([ "$i" = 00 ] && echo "" || echo ", ")
  accepting+="$comma{\"name\": \"Borings$i\", \"source\": \"hot-$i.gpkg\"}"
  rejecting+="$comma{\"name\": \"Rejected$i\", \"source\": \"hot-$i.gpkg\"}"
done
for kind in accepting rejecting; do
  printf '{"device": {"width": 1000, "height": 1000}, "maps": [{"extent": [0, 0, 100000, 100000], "layers": [%s]}]}\n' \
    "${!kind}" >"hotlink-$kind.json"
done

# Section: a line winding over the whole extent, buffered by 2000, over the
# 10^6 points; its buffer's box covers the layer's extent.
section_distance=2000
for vertices in 10000 32000; do
  [ -s "line-$vertices.wkt" ] ||
    awk -v n="$vertices" 'BEGIN {
      printf "LINESTRING (";
      for (i = 0; i < n; ++i) {
        x = 500 + 99000 * i / (n - 1);
        y = 50000 + 45000 * sin(6.283185307179586 * x / 25000);
        printf "%s%.3f %.3f", (i ? ", " : ""), x, y;
      }
      printf ")";
    }' >"line-$vertices.wkt"
  printf '{"maps": [{"extent": [0, 0, 100000, 100000], "layers": [{"name": "Borings", "source": "points-1000000.gpkg"}], "graphics": [{"geometry": "%s", "selected": true}]}]}\n' \
    "$(cat "line-$vertices.wkt")" >"section-$vertices.json"
done

# --- Measuring ------------------------------------------------------------
q="$cli --registry $work/store.reg -q"
# As users run it: the warnings on (they go to standard error).
loud="$cli --registry $work/store.reg"
# name|ours|floor|alternative tool (may be empty)|exit status of ours
# (a hotlink press that finds nothing ends with 3).
groups=()
if [ -z "$only" ] || [ "$only" = save ]; then
  for n in 10000 100000 1000000; do
    groups+=("save selection $n (batches)|$q --map save-$n.json selection|$floors/floor_row_read points-$n.gpkg|ogr2ogr -f CSV csv/out.csv points-$n.gpkg|0")
  done
  groups+=("save selection 1000000 (rows)|env QUARVIK_ARROW=NO $q --map save-1000000.json selection|$floors/floor_row_read points-1000000.gpkg|ogr2ogr -f CSV csv/out.csv points-1000000.gpkg|0")
fi
if [ -z "$only" ] || [ "$only" = hotlink ]; then
  groups+=("hotlink, first layer accepted|$q --map hotlink-accepting.json hotlink 485 485|$floors/floor_open_query 50000 50000 500 ${hotlink_sources[*]}||0")
  groups+=("hotlink, first layer accepted, without -q|$loud --map hotlink-accepting.json hotlink 485 485|$floors/floor_open_query 50000 50000 500 ${hotlink_sources[*]}||0")
  groups+=("hotlink, all 20 searched|$q --map hotlink-rejecting.json hotlink 485 485|$floors/floor_open_query 50000 50000 500 ${hotlink_sources[*]}||3")
  groups+=("start-up only (--version)|$cli --version|$floors/floor_open_query 50000 50000 500||0")
fi
if [ -z "$only" ] || [ "$only" = section ]; then
  for vertices in 10000 32000; do
    groups+=("section, $vertices vertices|$q --map section-$vertices.json section --company C --job J --section S --layer Borings --distance $section_distance|$floors/floor_buffer_query points-1000000.gpkg line-$vertices.wkt $section_distance||0")
  done
fi
if [ -n "$qgis" ] && { [ -z "$only" ] || [ "$only" = qgis ]; }; then
  printf '{"maps": [{"name": "Layers", "layers": []}]}\n' >empty.json
  groups+=("save selection 1000000 (--host qgis)|$q --host qgis --map save-1000000.json selection|$floors/floor_qgis_row_read points-1000000.gpkg 1 1000000||0|$qgis_runs")
  groups+=("hotlink, first layer accepted (--host qgis)|$q --host qgis --map hotlink-accepting.json hotlink 485 485|$q --map hotlink-accepting.json hotlink 485 485||0|$qgis_runs")
  groups+=("hotlink, all 20 searched (--host qgis)|$q --host qgis --map hotlink-rejecting.json hotlink 485 485|$q --map hotlink-rejecting.json hotlink 485 485||3|$qgis_runs")
  groups+=("section, 10000 vertices (--host qgis)|$q --host qgis --map section-10000.json section --company C --job J --section S --layer Borings --distance $section_distance|$q --map section-10000.json section --company C --job J --section S --layer Borings --distance $section_distance||0|$qgis_runs")
  groups+=("start-up, empty map layers (--host qgis)|$q --host qgis --map empty.json layers|$floors/floor_qgis_row_read||0|$qgis_runs")
  groups+=("start-up, empty map layers (embedded)|$q --map empty.json layers|$floors/floor_qgis_row_read||0|$qgis_runs")
fi
mkdir -p csv results

# Peak resident memory in MiB of one run of `command` (median of 3). The
# commands hold no quoted words, so word splitting gives their arguments.
peak_mib() {
  local values=()
  for _ in 1 2 3; do
    rm -f "$work/csv/out.csv"
    # shellcheck disable=SC2086
    values+=("$(/usr/bin/time -f '%M' $1 2>&1 >/dev/null | tail -1)")
  done
  printf '%s\n' "${values[@]}" | sort -n | sed -n 2p |
    awk '{printf "%.1f", $1 / 1024}'
}

# The median time of command `index` (0-based) in a hyperfine CSV export.
median() { awk -F, -v row=$(($2 + 2)) 'NR == row {printf "%.3f", $4}' "$1"; }

cores=$(nproc)
gdal=$(gdal-config --version 2>/dev/null || ogrinfo --version)
for round in $(seq 1 "$rounds"); do
  table="results/table-round-$round.md"
  {
    echo "Round $round of $rounds: $cores cores, GDAL $gdal, load average $(cut -d' ' -f1-3 /proc/loadavg), $runs runs each (the QGIS host's rows: $qgis_runs), medians."
    echo
    echo "| action | quarvik2005 | floor | ratio | ogr2ogr -f CSV | ogr2ogr / quarvik2005 | peak MiB quarvik2005 | peak MiB floor | difference |"
    echo "|---|---|---|---|---|---|---|---|---|"
  } >"$table"
  for group in "${groups[@]}"; do
    IFS='|' read -r name ours floor other status group_runs <<<"$group"
    group_runs=${group_runs:-$runs}
    commands=("$ours" "$floor")
    [ -n "$other" ] && commands+=("$other")
    # The action must do what it is measured for.
    set +e
    # shellcheck disable=SC2086
    $ours >"results/last-output.txt" 2>&1
    actual=$?
    set -e
    if [ "$actual" != "$status" ]; then
      echo "ERROR: $name: exit status $actual, expected $status:" >&2
      cat results/last-output.txt >&2
      exit 1
    fi
    ignore=()
    [ "$status" != 0 ] && ignore=(-i)
    csv="results/$(echo "$name" | tr -c 'a-zA-Z0-9\n' '_')-$round.csv"
    # No shell between hyperfine and the programs; ogr2ogr needs its output
    # gone before each run.
    warmup=$((group_runs < runs ? 1 : 2))
    hyperfine -N "${ignore[@]}" --warmup "$warmup" --runs "$group_runs" --export-csv "$csv" \
      --prepare "rm -f $work/csv/out.csv" --style none "${commands[@]}" \
      >/dev/null
    t_ours=$(median "$csv" 0)
    t_floor=$(median "$csv" 1)
    ratio=$(awk -v a="$t_ours" -v b="$t_floor" 'BEGIN {printf "%.2f", a / b}')
    t_other="" speedup=""
    if [ -n "$other" ]; then
      t_other="$(median "$csv" 2) s"
      speedup=$(awk -v a="$(median "$csv" 2)" -v b="$t_ours" 'BEGIN {printf "%.1fx", a / b}')
    fi
    m_ours=$(peak_mib "$ours")
    m_floor=$(peak_mib "$floor")
    diff=$(awk -v a="$m_ours" -v b="$m_floor" 'BEGIN {printf "%+.1f", a - b}')
    echo "| $name | $t_ours s | $t_floor s | ${ratio}x | $t_other | $speedup | $m_ours | $m_floor | $diff |" >>"$table"
  done
  cat "$table"
  echo
done
