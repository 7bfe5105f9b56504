#!/usr/bin/env bash
# Sets up, builds and runs the demo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [ -x build/apps/quarvik2005/quarvik2005 ]; then
  exec build/apps/quarvik2005/quarvik2005 demo "$@"
fi
echo "The demo arrives with the command-line host; the project is built."
