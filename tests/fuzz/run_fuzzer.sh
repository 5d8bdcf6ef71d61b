#!/bin/sh
# Runs the view fuzzer for a bounded time from a scratch copy of the seed
# corpus, so the committed corpus is never changed.
#   run_fuzzer.sh FUZZER SEED_DIR WORK_DIR SECONDS [libFuzzer options...]
# WORK_DIR/fuzz.log is the log; a finding's input is saved beside it
# (WORK_DIR/crash-*, leak-*, timeout-*, oom-*). Exit status 1 on any finding.
set -u
fuzzer=$1
seeds=$2
work=$3
seconds=$4
shift 4

rm -rf "$work"
mkdir -p "$work/corpus"
cp "$seeds"/* "$work/corpus/"

"$fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/" "$@" "$work/corpus" \
  >"$work/fuzz.log" 2>&1
status=$?

tail -n 30 "$work/fuzz.log"
findings=$(ls "$work" | grep -E '^(crash|leak|timeout|oom)-' || true)
if [ "$status" -ne 0 ] || [ -n "$findings" ]; then
  echo "fuzz: finding (exit status $status); input(s) beside the log in $work:"
  echo "$findings"
  exit 1
fi
echo "fuzz: no finding in ${seconds} s"
