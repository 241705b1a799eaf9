#!/usr/bin/env bash
# Benchmarks the modelling modes on objects of 65,535 faces: face, normal
# and height mode on a smooth bumpy grid (and on the meshes scene's jagged
# grid, where many prisms are left out), direct mode on a box whose sides
# are tiled with faces. Each row prints the median time, the output size,
# the peak memory, and the time per face and per MB written as a multiple
# of the default conversion of the same object (the same file without the
# keyword); direct mode, which writes one brush, per MB read. The last rows
# set each mode against the default conversion of the meshes scene, per MB
# written (per MB read for direct mode), and check the targets on the
# bumpy grid and the box: face, normal and height mode at most 3x the
# meshes scene per MB written, direct mode at most 4x the default
# conversion of the same box per MB read (a single object of 1 MB pays the
# start of a run, which the meshes scene's 101 MB spread thin), and every
# mode under 16 MiB of memory.
#
#   bench/modes.sh [--build DIR] [--runs N] [--tiny] [--compare BIN]... [--strict] [--keep]
#
# --build DIR    build directory holding brennik and bench_gen (default:
#                build/release)
# --runs N       timed runs per command, after one warm-up (default 7)
# --tiny         a quick run: 3 runs, and the meshes scene at a tenth
# --compare BIN  also convert every object with BIN and require byte-identical
#                output files and standard output (may be given more than once)
# --strict       exit with 1 when a target is missed
# --keep         keep the scenes and outputs in the work directory
#
# Times are medians of the runs (hyperfine, or a timing loop without it);
# peak memory is the largest maximum resident set size of 3 runs (GNU time).
set -euo pipefail

bench_tiny_scale=0.1
bench_work=brennik-modes
. "$(dirname "$0")/common.sh"
bench_args "$@"

# The meshes scene (101 MB, 186 MB out at full size) and the largest
# object's outputs, with a comparison's.
need_kb=$(awk -v s="$scale" 'BEGIN { printf "%d", s * 300000 + 200000 }')
avail_kb=$(df -Pk . | awk 'NR == 2 { print $4 }')
[ "$avail_kb" -ge "$need_kb" ] ||
    die "$work has $((avail_kb / 1024)) MiB free, the run needs about $((need_kb / 1024)) MiB"

fmt() { awk -v v="$1" -v d="${2:-3}" 'BEGIN { printf "%.*f", d, v }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "inf" }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
per_mb() { awk -v t="$1" -v b="$2" 'BEGIN { printf "%.5f", (b > 0 ? t / (b / 1e6) : 0) }'; }
le() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }
lt() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
ok() { if "$@"; then echo 1; else echo 0; fi; }
q() { printf '%q' "$1"; }
load() { cut -d" " -f1-3 /proc/loadavg; }

# median NAME COMMAND: the median wall time in seconds of COMMAND, run by
# the shell, after a warm-up run. A failing run fails the benchmark.
median() {
    local name=$1 cmd=$2
    if [ -n "$hyperfine" ]; then
        "$hyperfine" --runs "$runs" --warmup 1 --style none --export-csv "$work/hf.csv" \
            -n "$name" "$cmd" >/dev/null 2>"$work/hf.err" ||
            { cat "$work/hf.err" >&2; die "$name failed"; }
        awk -F, 'NR == 2 { print $4 }' "$work/hf.csv"
    else
        local i t0 t1
        sh -c "$cmd" >/dev/null || die "$name failed"
        for ((i = 0; i < runs; i++)); do
            t0=$(date +%s%N)
            sh -c "$cmd" >/dev/null || die "$name failed"
            t1=$(date +%s%N)
            echo $(((t1 - t0) / 1000))
        done | sort -n | awk '{ v[NR] = $1 } END {
            m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "%.6f\n", m / 1e6 }'
    fi
}

# peak_kb PROGRAM ARGS...: the largest max RSS, in KiB, of 3 runs.
peak_kb() {
    local best=0 kb i
    if [ -z "$gnutime" ]; then
        echo 0
        return
    fi
    for ((i = 0; i < 3; i++)); do
        "$gnutime" -f %M -o "$work/rss" "$@" >/dev/null 2>&1 || die "$* failed"
        kb=$(tail -n 1 "$work/rss")
        [ "$kb" -gt "$best" ] && best=$kb
    done
    echo "$best"
}

echo "brennik modes benchmark: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $runs runs"
echo "load:     $(load) (1, 5, 15 min); other work on the machine inflates the times"
echo "brennik:  $brennik"
echo "timing:   ${hyperfine:-shell loop}; peak memory: ${gnutime:-not measured (needs GNU time)}"
echo "work dir: $work"

# One row per object: mode keyword (- for the default conversion) and shape.
rows=(
    "- bumps"
    "_FAC_ bumps"
    "_NEX_ bumps"
    "_HFC_ bumps"
    "- terrain"
    "_FAC_ terrain"
    "_NEX_ terrain"
    "_HFC_ terrain"
    "- tiled"
    "_DIR_ tiled"
)
declare -A t_of out_of in_of rss_of brushes_of
echo
printf '   %-6s %-8s %8s %9s %9s %10s %11s %13s\n' mode shape brushes "MB out" median "peak RSS" \
    "x per face" "x per MB out"
for row in "${rows[@]}"; do
    read -r keyword shape <<<"$row"
    name=$shape
    [ "$keyword" = - ] || name="$shape$keyword"
    "$gen" "$shape" "$name.3ds" --name "$name" >"$name.manifest" || die "bench_gen $shape failed"
    "$brennik" "$name.3ds" "$name" >"$name.stdout" || die "brennik failed on $name.3ds"
    { printf '\nConverting--\n'; grep '^WARNING: ' "$name.stdout" || true; } |
        cmp -s - "$name.stdout" ||
        die "brennik printed more than the converting line and warnings on $name.3ds:" \
            "$(head -c 300 "$name.stdout")"
    for c in "${compares[@]}"; do
        "$c" "$name.3ds" cmp >cmp.stdout || die "$c failed on $name.3ds"
        if ! cmp -s "$name.ent" cmp.ent || ! cmp -s "$name.map" cmp.map ||
            ! cmp -s "$name.stdout" cmp.stdout; then
            die "$c writes different output for $name.3ds than $brennik"
        fi
        rm -f cmp.ent cmp.map cmp.stdout
    done
    in_of[$name]=$(stat -c %s "$name.3ds")
    out_of[$name]=$(($(stat -c %s "$name.ent") + $(stat -c %s "$name.map")))
    brushes_of[$name]=$(grep -c $'^{\t$' "$name.map" || true)
    t_of[$name]=$(median "brennik $name" "$(q "$brennik") $(q "$name.3ds") $(q "$name")")
    rss_of[$name]=$(peak_kb "$brennik" "$name.3ds" "$name")
    x_face="" x_mb=""
    if [ "$keyword" != - ]; then
        x_face="$(ratio "${t_of[$name]}" "${t_of[$shape]}")x"
        x_mb="$(ratio "$(per_mb "${t_of[$name]}" "${out_of[$name]}")" \
            "$(per_mb "${t_of[$shape]}" "${out_of[$shape]}")")x"
        # Direct mode writes one brush: per MB read, as per face.
        [ "$keyword" != _DIR_ ] || x_mb="-"
    fi
    printf '   %-6s %-8s %8s %9s %7s s %10s %11s %13s\n' "$keyword" "$shape" "${brushes_of[$name]}" \
        "$(fmt "$(awk -v b="${out_of[$name]}" 'BEGIN { print b / 1e6 }')" 2)" \
        "$(fmt "${t_of[$name]}")" "$(mib "${rss_of[$name]}")" "$x_face" "$x_mb"
    grep '^WARNING: ' "$name.stdout" | cut -c1-110 | sed 's/^/            /' || true
    rm -f "$name.ent" "$name.map"
done

# The reference: the default conversion of the meshes scene, 70 such
# grids as the terrain (7 with --tiny).
"$gen" meshes meshes.3ds --scale "$scale" >meshes.manifest || die "bench_gen meshes failed"
t_meshes=$(median "brennik meshes" "$(q "$brennik") meshes.3ds meshes")
in_meshes=$(stat -c %s meshes.3ds)
out_meshes=$(($(stat -c %s meshes.ent) + $(stat -c %s meshes.map)))
rm -f meshes.3ds meshes.ent meshes.map
pm_out=$(per_mb "$t_meshes" "$out_meshes")
pm_in=$(per_mb "$t_meshes" "$in_meshes")
echo
echo "== against the default conversion of the meshes scene: $(fmt "$t_meshes") s," \
    "$(fmt "$(awk -v b="$out_meshes" 'BEGIN { print b / 1e6 }')" 1) MB out," \
    "$pm_out s per MB out, $pm_in s per MB in"
misses=0
report=()
target() {
    if [ "$1" = 1 ]; then
        report+=("  PASS  $2")
    else
        report+=("  MISS  $2")
        misses=$((misses + 1))
    fi
}
for row in "${rows[@]}"; do
    read -r keyword shape <<<"$row"
    [ "$keyword" != - ] || continue
    name="$shape$keyword"
    if [ "$keyword" = _DIR_ ]; then
        r=$(ratio "$(per_mb "${t_of[$name]}" "${in_of[$name]}")" "$pm_in")
        printf '   %-6s %-8s %s s per MB in, %sx the meshes scene'"'"'s\n' "$keyword" "$shape" \
            "$(per_mb "${t_of[$name]}" "${in_of[$name]}")" "$r"
        r=$(ratio "${t_of[$name]}" "${t_of[$shape]}")
        target "$(ok le "$r" 4)" "$keyword $shape: at most 4x the default conversion per MB read (${r}x)"
    else
        r=$(ratio "$(per_mb "${t_of[$name]}" "${out_of[$name]}")" "$pm_out")
        printf '   %-6s %-8s %s s per MB out, %sx the meshes scene'"'"'s\n' "$keyword" "$shape" \
            "$(per_mb "${t_of[$name]}" "${out_of[$name]}")" "$r"
        [ "$shape" != bumps ] || target "$(ok le "$r" 3)" "$keyword $shape: at most 3x per MB written (${r}x)"
    fi
    if [ -n "$gnutime" ] && [ "$shape" != terrain ]; then
        target "$(ok lt "${rss_of[$name]}" 16384)" \
            "$keyword $shape: peak memory under 16 MiB ($(mib "${rss_of[$name]}"))"
    fi
done
echo "load:     $(load) at the end"
echo
echo "targets (the bumpy grid and the tiled box; the jagged terrain is shown, not judged):"
printf '%s\n' "${report[@]}"
[ "${#compares[@]}" -eq 0 ] ||
    echo "output identical to ${compares[*]} on every object"
if [ "$misses" -gt 0 ] && [ "$strict" = 1 ]; then
    die "$misses target(s) missed"
fi
exit 0
