# The options and set-up that bench/run.sh and bench/modes.sh share,
# sourced by each after `set -euo pipefail` with `bench_args "$@"`:
#
#   bench_tiny_scale   the scale that --tiny sets (required)
#   bench_takes_scale  1 if the script takes --scale F (default 0)
#   bench_work         the work directory's name (required)
#
# It leaves repo, build, brennik, gen, runs, scale, strict, keep,
# compares, hyperfine and gnutime set, and the shell in a new work
# directory that goes when the script ends (kept with --keep).

die() {
    echo "bench: $*" >&2
    exit 1
}

bench_args() {
    repo=$(cd "$(dirname "$0")/.." && pwd)
    build="$repo/build/release"
    runs=""
    scale=1
    strict=0
    keep=0
    compares=()
    while [ $# -gt 0 ]; do
        case "$1" in
        --build) build=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --scale) [ "${bench_takes_scale:-0}" = 1 ] || die "unknown argument $1 (see --help)"
                 scale=$2; shift 2 ;;
        --tiny) scale=$bench_tiny_scale; [ -n "$runs" ] || runs=3; shift ;;
        --compare) compares+=("$(realpath "$2")"); shift 2 ;;
        --strict) strict=1; shift ;;
        --keep) keep=1; shift ;;
        -h | --help) sed -n '2,/^set -e/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
        *) die "unknown argument $1 (see --help)" ;;
        esac
    done
    [ -n "$runs" ] || runs=7
    [[ "$runs" =~ ^[1-9][0-9]*$ ]] || die "--runs needs a positive number"

    build=$(realpath "$build")
    brennik="$build/brennik"
    gen="$build/bench_gen"
    [ -x "$brennik" ] || die "no brennik in $build (build it with -DCMAKE_BUILD_TYPE=Release)"
    [ -x "$gen" ] || die "no bench_gen in $build"
    for c in "${compares[@]}"; do [ -x "$c" ] || die "cannot run $c"; done
    hyperfine=$(command -v hyperfine || true)
    gnutime=""
    [ -x /usr/bin/time ] && /usr/bin/time -f %M true >/dev/null 2>&1 && gnutime=/usr/bin/time

    work=$(mktemp -d "${TMPDIR:-/tmp}/$bench_work.XXXXXX")
    if [ "$keep" = 1 ]; then
        trap 'echo "bench: files kept in $work"' EXIT
    else
        trap 'rm -rf "$work"' EXIT
    fi
    cd "$work"
}
