#!/usr/bin/env bash
# Fuzzes one whole conversion for two minutes, starting from the seed scenes
# and every input that ever crashed the target (fuzz/regressions). Fails on
# any crash, leak, sanitizer report, timeout or memory blow-up; the input
# that caused it is printed so that it can be added to fuzz/regressions.
# The time limit per input is short, so that a file whose cost grows faster
# than its size counts as a hang.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset fuzz -DBRENNIK_WERROR=ON
cmake --build --preset fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus" "$work/artifacts" "$work/tmp"

dirs=("$work/corpus" fuzz/corpus)
[ -d fuzz/regressions ] && dirs+=(fuzz/regressions)

# The target's scratch directory goes under $work/tmp.
if ! TMPDIR="$work/tmp" build/fuzz/brennik_fuzz -dict=fuzz/brennik.dict \
    -max_total_time=120 -timeout=2 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$work/artifacts/" -print_final_stats=1 "${dirs[@]}" \
    > "$work/fuzz.log" 2>&1; then
  tail -n 80 "$work/fuzz.log"
  echo "fuzzing failed; the inputs that failed, as hex:"
  for f in "$work"/artifacts/*; do
    [ -e "$f" ] || continue
    echo "== $(basename "$f")"
    od -An -tx1 -v "$f"
  done
  exit 1
fi
grep -E '^#[0-9]+[[:space:]]+DONE|^stat::' "$work/fuzz.log" || tail -n 5 "$work/fuzz.log"
