#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tessarin from its staged program folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
exec build/tessarin/tessarin "$@"
