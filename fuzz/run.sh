#!/usr/bin/env bash
# Runs every fuzz target of a TESSARIN_FUZZ build for a bounded time under AddressSanitizer.
# Usage: fuzz/run.sh BUILD_DIR [SECONDS per target, default 60]
# New inputs go to BUILD_DIR/fuzz-corpus/<name>/; the seeds in tests/fixtures/fuzz/<name>/
# are only read. A crash leaves its input as BUILD_DIR/fuzz-corpus/crash-* and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build folder}
seconds=${2:-60}
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:allocator_may_return_null=1
status=0
for seeds in tests/fixtures/fuzz/*/; do
  name=$(basename "$seeds")
  program="$build/fuzz/$name"
  [ -x "$program" ] || { echo "missing fuzz target $program"; status=1; continue; }
  work="$build/fuzz-corpus/$name"
  mkdir -p "$work"
  echo "== $name for ${seconds}s =="
  "$program" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -max_len=65536 \
    -artifact_prefix="$build/fuzz-corpus/" -print_final_stats=1 "$work" "$seeds" || status=1
done
exit $status
