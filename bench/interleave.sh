#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whole-process times of a few commands run in turn, one run of each a
# round, so that a changing load falls on all of them alike: wall and CPU
# (user + system) time and peak memory with GNU time, and the ratio of each
# command to the last one (its floor) taken within each round.
#
#   bench/interleave.sh [--rounds N] [--dir DIR] NAME=COMMAND... FLOOR=COMMAND
#
# The commands run from DIR (default: the current folder), split into words
# at blanks (no quoting), their output discarded. Prints, for each command,
# the medians (and the least and most) of wall time, CPU time and peak
# memory, then for each but the last the median, least and most of its
# round-by-round ratios to the last.
set -euo pipefail
rounds=20
dir=.
while (($#)); do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) break ;;
  esac
done
(($# >= 2)) || { echo "ERROR: give at least two NAME=COMMAND" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "ERROR: GNU time is missing; run bench/setup.sh" >&2; exit 2; }
cd "$dir"
results=$(mktemp)
timing=$(mktemp)
trap 'rm -f "$results" "$timing"' EXIT
for round in $(seq "$rounds"); do
  for spec in "$@"; do
    name=${spec%%=*}
    # shellcheck disable=SC2086
    /usr/bin/time -o "$timing" -f '%e %U %S %M' ${spec#*=} >/dev/null 2>&1 || {
      echo "ERROR: $name failed in round $round" >&2; exit 1; }
    echo "$round $name $(cat "$timing")" >>"$results"
  done
done
floor=${!#}
floor=${floor%%=*}
echo "$rounds rounds, load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
awk -v floor="$floor" '
  function median(list, n,   sorted, i, j, t) {
    for (i = 1; i <= n; ++i) sorted[i] = list[i];
    for (i = 2; i <= n; ++i)
      for (j = i; j > 1 && sorted[j - 1] > sorted[j]; --j) {
        t = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = t;
      }
    return n % 2 ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2;
  }
  function least(list, n,   i, m) { m = list[1]; for (i = 2; i <= n; ++i) if (list[i] < m) m = list[i]; return m; }
  function most(list, n,   i, m) { m = list[1]; for (i = 2; i <= n; ++i) if (list[i] > m) m = list[i]; return m; }
  {
    if (!($2 in count)) order[++names] = $2;
    n = ++count[$2];
    wall[$2, n] = $3; cpu[$2, n] = $4 + $5; peak[$2, n] = $6 / 1024;
    at[$1, $2] = n;
  }
  END {
    printf "| command | wall median (least, most) | CPU median (least, most) | peak MiB |\n|---|---|---|---|\n";
    for (k = 1; k <= names; ++k) {
      name = order[k];
      for (i = 1; i <= count[name]; ++i) { w[i] = wall[name, i]; c[i] = cpu[name, i]; p[i] = peak[name, i]; }
      printf "| %s | %.3f s (%.3f, %.3f) | %.3f s (%.3f, %.3f) | %.1f |\n", name,
        median(w, count[name]), least(w, count[name]), most(w, count[name]),
        median(c, count[name]), least(c, count[name]), most(c, count[name]),
        median(p, count[name]);
    }
    printf "\n| command / %s, a round at a time | wall median (least, most) | CPU median (least, most) |\n|---|---|---|\n", floor;
    for (k = 1; k <= names; ++k) {
      name = order[k];
      if (name == floor) continue;
      n = 0;
      for (r = 1; r <= count[name]; ++r) {
        if (!((r, name) in at) || !((r, floor) in at)) continue;
        ++n;
        w[n] = wall[name, at[r, name]] / wall[floor, at[r, floor]];
        c[n] = cpu[floor, at[r, floor]] > 0 ? cpu[name, at[r, name]] / cpu[floor, at[r, floor]] : 0;
      }
      printf "| %s | %.3fx (%.3f, %.3f) | %.3fx (%.3f, %.3f) |\n", name,
        median(w, n), least(w, n), most(w, n), median(c, n), least(c, n), most(c, n);
    }
  }' "$results"
