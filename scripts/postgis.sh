#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A local PostgreSQL with PostGIS in a folder of its own, for trying and
# testing layers that come from a spatial database.
#
#   scripts/postgis.sh install                  the Debian packages, when missing
#   scripts/postgis.sh start DIR [--port N] [--log-statements]
#                                               a new server in DIR (initdb on
#                                               first use), on a Unix socket in
#                                               DIR/socket; TCP on localhost:N
#                                               only with --port
#   scripts/postgis.sh load DIR                 the sample data (samples/demo/data)
#                                               loaded with ogr2ogr
#   scripts/postgis.sh stop DIR                 stops the server (DIR stays)
#   scripts/postgis.sh watch DIR PID            once process PID has ended, stops
#                                               the server in DIR and removes DIR
#                                               (for a test killed midway)
#   scripts/postgis.sh demo [ARGS...]           a server in a temporary folder, the
#                                               sample data, `quarvik2005 ARGS demo
#                                               --postgis`, then stops and removes it
#                                               ($QUARVIK2005_PROGRAM names another
#                                               quarvik2005 than build/'s)
#
# DIR/pg_service.conf names the database as the service "quarvik2005":
# `PGSERVICEFILE=DIR/pg_service.conf` and a layer source "PG:service=quarvik2005".
# The database user is "quarvik" with the password in DIR/password (the server
# asks for it: scram-sha-256 on the socket too). As root the server runs as
# the unprivileged user "postgres" (PostgreSQL refuses to run as root).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"

pg_version=15
pg_bin="/usr/lib/postgresql/$pg_version/bin"
packages=("postgresql-$pg_version" "postgresql-$pg_version-postgis-3" gdal-bin)
database=quarvik2005
db_user=quarvik
service=quarvik2005

fail() {
  echo "postgis.sh: $*" >&2
  exit 1
}

install_packages() {
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' \
      || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  if [ "$(id -u)" -ne 0 ]; then
    fail "missing Debian packages: ${missing[*]} (as root: apt-get install ${missing[*]})"
  fi
  export DEBIAN_FRONTEND=noninteractive
  # The Debian packages would create and start a cluster of their own; this
  # project only ever runs servers in folders it makes, so none is made.
  mkdir -p /etc/postgresql-common/createcluster.d
  echo "create_main_cluster = false" \
    > /etc/postgresql-common/createcluster.d/quarvik-no-main-cluster.conf
  flock /tmp/apt.lock apt-get update -qq
  flock /tmp/apt.lock apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Runs a server program as the user the server runs as.
as_server_user() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

absolute_dir() {
  [ -n "${1:-}" ] || fail "give the server's folder"
  mkdir -p "$1"
  (cd "$1" && pwd)
}

start_server() {
  local dir port="" log_statements=none
  dir="$(absolute_dir "${1:-}")"
  shift
  while (($#)); do
    case "$1" in
      --port) port="${2:?--port needs a number}"; shift 2 ;;
      --log-statements) log_statements=all; shift ;;
      *) fail "unknown option $1" ;;
    esac
  done
  [ -x "$pg_bin/initdb" ] || fail "PostgreSQL $pg_version is not installed: run $0 install"
  # A socket path longer than the kernel's 107 bytes cannot be bound.
  ((${#dir} < 80)) || fail "$dir: the folder's path is too long for a socket"

  if [ ! -f "$dir/data/PG_VERSION" ]; then
    umask 077
    head -c 18 /dev/urandom | base64 | tr '+/' 'xy' > "$dir/password"
    mkdir -p "$dir/data" "$dir/socket"
    if [ "$(id -u)" -eq 0 ]; then
      chown postgres: "$dir/data" "$dir/socket"
      chmod 755 "$dir/socket"
      # The server user must reach its folders; the folder itself stays
      # closed to everyone else.
      chmod 711 "$dir"
      as_server_user test -x "$dir" \
        || fail "$dir: the user postgres cannot reach this folder; use one under /tmp"
    fi
    # initdb reads the password from a file the server user can read.
    local pwfile="$dir/socket/.initdb-password"
    install -m 600 "$dir/password" "$pwfile"
    [ "$(id -u)" -ne 0 ] || chown postgres: "$pwfile"
    as_server_user "$pg_bin/initdb" -D "$dir/data" -U "$db_user" \
      --pwfile="$pwfile" --auth=scram-sha-256 --encoding=UTF8 \
      --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
      || { rm -f "$pwfile"; cat "$dir/initdb.log" >&2; fail "initdb failed"; }
    rm -f "$pwfile"
    {
      echo "unix_socket_directories = '$dir/socket'"
      echo "unix_socket_permissions = 0777"
      echo "port = ${port:-5432}"
      if [ -n "$port" ]; then
        echo "listen_addresses = 'localhost'"
      else
        echo "listen_addresses = ''"
      fi
      echo "log_statement = '$log_statements'"
      echo "log_line_prefix = '%m [%p] '"
      # A throw-away server: no durability needed, small and quick.
      echo "fsync = off"
      echo "synchronous_commit = off"
      echo "full_page_writes = off"
      echo "shared_buffers = 64MB"
    } | as_server_user tee -a "$dir/data/postgresql.conf" >/dev/null
    cat >"$dir/pg_service.conf" <<EOF
[$service]
host=$dir/socket
port=${port:-5432}
dbname=$database
user=$db_user
password=$(cat "$dir/password")
EOF
    chmod 600 "$dir/pg_service.conf"
    umask 022
    local started=0
    as_server_user "$pg_bin/pg_ctl" -D "$dir/data" -l "$dir/data/server.log" \
      -w -t 60 start >/dev/null && started=1
    ((started)) || { cat "$dir/data/server.log" >&2; fail "the server did not start"; }
    PGSERVICEFILE="$dir/pg_service.conf" psql "service=$service dbname=postgres" \
      -v ON_ERROR_STOP=1 -qXc "CREATE DATABASE $database" >/dev/null
    PGSERVICEFILE="$dir/pg_service.conf" psql "service=$service" \
      -v ON_ERROR_STOP=1 -qXc "CREATE EXTENSION postgis" >/dev/null
  else
    as_server_user "$pg_bin/pg_ctl" -D "$dir/data" -l "$dir/data/server.log" \
      -w -t 60 start >/dev/null \
      || { tail -20 "$dir/data/server.log" >&2; fail "the server did not start"; }
  fi
  echo "PGSERVICEFILE=$dir/pg_service.conf"
}

stop_server() {
  local dir
  dir="$(absolute_dir "${1:-}")"
  [ -f "$dir/data/postmaster.pid" ] || return 0
  # A server a test left stopped (SIGSTOP) would never shut down.
  local pid
  pid="$(head -1 "$dir/data/postmaster.pid")"
  [ -z "$pid" ] || kill -CONT "$pid" 2>/dev/null || true
  as_server_user "$pg_bin/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null
}

# The sample data as tables of the database, each keeping its feature ids as
# the primary key "fid" and its geometry as "geom" (as in a GeoPackage), and
# a view of the deep borings in a schema of its own (a view has no primary
# key: GDAL takes its column "ogc_fid" as the feature id).
load_samples() {
  local dir data
  dir="$(absolute_dir "${1:-}")"
  data="$root/samples/demo/data"
  export PGSERVICEFILE="$dir/pg_service.conf"
  local name
  for name in borings water_works sites; do
    ogr2ogr -f PostgreSQL "PG:service=$service" "$data/$name.geojson" \
      -nln "$name" -preserve_fid -overwrite \
      -lco FID=fid -lco GEOMETRY_NAME=geom -lco SPATIAL_INDEX=GIST
  done
  psql "service=$service" -v ON_ERROR_STOP=1 -qX >/dev/null <<'EOF'
SET client_min_messages = warning;
CREATE SCHEMA IF NOT EXISTS survey;
CREATE OR REPLACE VIEW survey.deep_borings AS
  SELECT fid AS ogc_fid, geom, bor, com, job, depth FROM public.borings
  WHERE depth > 10;
EOF
}

watch_owner() {
  local dir="${1:?give the server folder}" owner="${2:?give the process to watch}"
  while kill -0 "$owner" 2>/dev/null; do sleep 1; done
  [ -d "$dir" ] || return 0
  stop_server "$dir" || true
  rm -rf "$dir"
}

run_demo() {
  install_packages
  local status=0
  # Global, for the exit trap.
  demo_dir="$(mktemp -d "${TMPDIR:-/tmp}/quarvik-postgis-XXXXXX")"
  trap 'stop_server "$demo_dir" || true; rm -rf "$demo_dir"' EXIT
  local dir="$demo_dir"
  start_server "$dir" >/dev/null
  load_samples "$dir"
  local program="${QUARVIK2005_PROGRAM:-$root/build/apps/quarvik2005/quarvik2005}"
  [ -x "$program" ] || fail "build the project first (scripts/setup.sh): $program is missing"
  PGSERVICEFILE="$dir/pg_service.conf" "$program" "$@" demo --postgis || status=$?
  return "$status"
}

command="${1:-}"
shift || true
case "$command" in
  install) install_packages ;;
  start) start_server "$@" ;;
  stop) stop_server "$@" ;;
  load) load_samples "$@" ;;
  watch) watch_owner "$@" ;;
  demo) run_demo "$@" ;;
  *) sed -n '2,25p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
esac
