#!/usr/bin/env bash
# Fuzzes one whole conversion for two minutes, starting from the seed scenes
# and every input that ever crashed the target (fuzz/regressions), then
# solid mode alone for a minute (brennik_fuzz_solid, from the inputs in
# fuzz/solid_regressions). Fails on any crash, leak, sanitizer report,
# timeout, memory blow-up or broken rule of the target; the input that
# caused it is printed so that it can be added to fuzz/regressions (or
# fuzz/solid_regressions).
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

# fuzz NAME WHAT SECONDS ARGS...: runs a fuzz target for SECONDS with its
# arguments, its scratch directory under $work/tmp and its log in
# $work/NAME.log; on failure prints the log's end and the failing inputs as
# hex.
fuzz() {
  local name=$1 what=$2 seconds=$3
  shift 3
  echo "fuzzing $name ($what) for $seconds s"
  if ! TMPDIR="$work/tmp" "build/fuzz/$name" -artifact_prefix="$work/artifacts/" \
      -print_final_stats=1 -max_total_time="$seconds" "$@" > "$work/$name.log" 2>&1; then
    tail -n 80 "$work/$name.log"
    echo "fuzzing $what failed; the inputs that failed, as hex:"
    for f in "$work"/artifacts/*; do
      [ -e "$f" ] || continue
      echo "== $(basename "$f")"
      od -An -tx1 -v "$f"
    done
    exit 1
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE|^stat::' "$work/$name.log" || tail -n 5 "$work/$name.log"
}

fuzz brennik_fuzz "the conversion" 120 -dict=fuzz/brennik.dict \
  -timeout=2 -rss_limit_mb=2048 -max_len=65536 "${dirs[@]}"

# Solid mode on small meshes of whole-number corners; the target builds
# them from its bytes, so inputs stay short.
mkdir "$work/solid_corpus"
solid_dirs=("$work/solid_corpus")
[ -d fuzz/solid_regressions ] && solid_dirs+=(fuzz/solid_regressions)
fuzz brennik_fuzz_solid "solid mode" 60 -timeout=10 -rss_limit_mb=2048 \
  -max_len=256 -len_control=0 "${solid_dirs[@]}"
