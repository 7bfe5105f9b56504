#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Save selection of N features (default 1,000,000) from a PostGIS table,
# whole process (its ids read in one ordered cursor, and a batch of ids a
# query as before: QUARVIK_ID_RANGE=NO), against OGR's own row read of the
# same table (the floor,
# bench/floors/floor_row_read) and `ogr2ogr -f CSV` of it; the same save
# from a GeoPackage of the same points for comparison. Times by hyperfine,
# peak memory by /usr/bin/time -v. The server runs in a temporary folder
# (scripts/postgis.sh) and is removed afterwards.
#   bench/postgis.sh [--count N] [--runs R] [BUILD]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
count=1000000
runs=5
build="$root/build"
while (($#)); do
  case "$1" in
    --count) count="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    *) build="$1"; shift ;;
  esac
done
quarvik="$build/apps/quarvik2005/quarvik2005"
make_points="$build/bench/quarvik_make_points"
floor="$build/bench/floors/floor_row_read"
for program in "$quarvik" "$make_points" "$floor"; do
  [ -x "$program" ] || { echo "bench/postgis.sh: build first: $program is missing" >&2; exit 1; }
done
command -v hyperfine >/dev/null || { echo "bench/postgis.sh: hyperfine is missing" >&2; exit 1; }
bash "$root/scripts/postgis.sh" install

dir="$(mktemp -d /tmp/quarvik-bench-pg-XXXXXX)"
trap 'bash "$root/scripts/postgis.sh" stop "$dir/pg" >/dev/null 2>&1 || true; rm -rf "$dir"' EXIT
mkdir -p "$dir/pg"
chmod 711 "$dir"  # the server's own user reaches its folder inside
bash "$root/scripts/postgis.sh" start "$dir/pg" >/dev/null
password="$(cat "$dir/pg/password")"
connection="PG:host=$dir/pg/socket dbname=quarvik2005 user=quarvik password=$password"

echo "Writing $count points (GeoPackage, then PostGIS through ogr2ogr)" >&2
"$make_points" "$dir/points.gpkg" --count "$count" --layer points >/dev/null
ogr2ogr -f PostgreSQL "$connection" "$dir/points.gpkg" points -nln points \
  -preserve_fid -lco FID=fid -lco GEOMETRY_NAME=geom -lco SPATIAL_INDEX=GIST \
  --config PG_USE_COPY YES
PGPASSWORD="$password" psql -qX -h "$dir/pg/socket" -U quarvik quarvik2005 \
  -c "VACUUM ANALYZE points" >/dev/null

# An install root whose activator does nothing, a store naming it, and the
# two maps with every feature selected.
mkdir -p "$dir/root/Work" "$dir/root/bin"
printf '#!/bin/sh\nexit 0\n' > "$dir/root/bin/Tondrake.Exe"
chmod 755 "$dir/root/bin/Tondrake.Exe"
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005]\r\n"Path"="%s"\r\n' \
  "$dir/root" > "$dir/store.reg"
python3 - "$dir" "$count" "$connection" <<'PY'
import json, sys
folder, count, connection = sys.argv[1], int(sys.argv[2]), sys.argv[3]
ids = "[" + ",".join(str(i) for i in range(1, count + 1)) + "]"
for name, source in (("postgis", connection), ("gpkg", folder + "/points.gpkg")):
    layer = {"name": "Points", "source": source, "table": "points", "selection": []}
    text = json.dumps({"maps": [{"name": "Layers",
                                 "extent": [0, 0, 100000, 100000],
                                 "layers": [layer]}]})
    text = text.replace('"selection": []', '"selection": ' + ids)
    open(folder + "/" + name + ".json", "w").write(text)
PY

save() { echo "$quarvik -q --map $dir/$1.json --registry $dir/store.reg selection --number 900"; }
floor_pg="$floor '$connection tables=points'"
csv_pg="ogr2ogr -f CSV /vsistdout/ '$connection' points -select com,job,bor"
# The password stays out of what is shown.
shown() { sed "s/password=$password/password=********/g"; }

hyperfine --warmup 1 --runs "$runs" --style basic \
  -n "save selection, PostGIS" "$(save postgis)" \
  -n "save selection, PostGIS, batches" "env QUARVIK_ID_RANGE=NO $(save postgis)" \
  -n "floor: OGR row read, PostGIS" "$floor_pg" \
  -n "ogr2ogr -f CSV, PostGIS" "$csv_pg > /dev/null" \
  -n "save selection, GeoPackage" "$(save gpkg)" \
  -n "floor: OGR row read, GeoPackage" "$floor $dir/points.gpkg" \
  --export-markdown "$dir/times.md" 2>&1 | shown >&2
echo
echo "Times ($count features, $runs runs each):"
shown < "$dir/times.md"
echo
echo "Peak memory (maximum resident set, /usr/bin/time -v):"
peak() {
  local name="$1"; shift
  local kb
  /usr/bin/time -v "$@" >/dev/null 2>"$dir/time.txt" || true
  kb=$(grep 'Maximum resident' "$dir/time.txt" | awk '{print $NF}')
  printf '| %s | %s MB |\n' "$name" "$((kb / 1024))"
}
echo "| run | peak memory |"
echo "|---|---|"
peak "save selection, PostGIS" $quarvik -q --map "$dir/postgis.json" --registry "$dir/store.reg" selection --number 900
peak "save selection, PostGIS, batches" env QUARVIK_ID_RANGE=NO $quarvik -q --map "$dir/postgis.json" --registry "$dir/store.reg" selection --number 900
peak "floor: OGR row read, PostGIS" "$floor" "$connection tables=points"
peak "ogr2ogr -f CSV, PostGIS" ogr2ogr -f CSV /vsistdout/ "$connection" points -select com,job,bor
peak "save selection, GeoPackage" $quarvik -q --map "$dir/gpkg.json" --registry "$dir/store.reg" selection --number 900
peak "floor: OGR row read, GeoPackage" "$floor" "$dir/points.gpkg"
