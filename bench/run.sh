#!/usr/bin/env bash
# Benchmarks brennik on three generated scenes against the I/O floor and
# against lib3ds and assimp where they are installed, checks that peak
# memory does not grow with the object count, times the slow shapes
# (counts that claim far more records than their chunks hold, among them
# small objects whose faces run over the objects after them, points that
# are not a number, a material for every face) at two sizes, and times
# solid mode on closed meshes of 2,000 to 20,000 faces.
#
# The I/O floor of a scene is what reading the scene and writing its
# outputs cost without converting anything: `cat SCENE >/dev/null`, then
# `dd` writing two files of the outputs' sizes from /dev/zero in 256 KiB
# blocks. brennik, the floor, lib3ds's load (bench/lib3ds_load.c) and
# assimp's import (`assimp info -r -s`) run in turn, round after round
# (pairs interleaved, after one warm-up round), so that load on the machine
# falls on all of them alike; their medians and the medians of the
# per-round ratios to brennik are reported with the load average when the
# rounds ran.
#
#   bench/run.sh [--build DIR] [--runs N] [--scale F | --tiny] [--compare BIN]...
#                [--strict] [--keep]
#
# --build DIR    build directory holding brennik, bench_gen and, if lib3ds was
#                found, lib3ds_load (default: build/release)
# --runs N       timed runs per command, after one warm-up (default 7)
# --scale F      multiply the scenes' object counts by F (default 1)
# --tiny         a quick run: --scale 0.01 and 3 runs
# --compare BIN  also convert every scene with BIN and require byte-identical
#                output files (may be given more than once)
# --strict       exit with 1 when a target is missed
# --keep         keep the scenes and outputs in the work directory
#
# Other times are medians of the runs (hyperfine, or a timing loop without
# it); peak memory is the maximum resident set size of a few separate runs
# (GNU time). The solid-mode rows, some of which run for seconds, take at
# most 3 timed runs and one for the peak. The script fails if a conversion fails, if an output does not
# hold what the scene generator says it must, or if a comparison differs.
set -euo pipefail
# EPOCHREALTIME and awk's numbers with a decimal point.
export LC_ALL=C

bench_tiny_scale=0.01
bench_takes_scale=1
bench_work=brennik-bench
. "$(dirname "$0")/common.sh"
bench_args "$@"
lib3ds=""
[ -x "$build/lib3ds_load" ] && lib3ds="$build/lib3ds_load"
assimp=$(command -v assimp || true)

# The full run holds 408 MB of scenes and, for the largest scene, up to
# three copies of its 0.5 GB of output (brennik's, the floor's, a
# comparison's).
need_kb=$(awk -v s="$scale" 'BEGIN { printf "%d", s * 2300000 + 65536 }')
avail_kb=$(df -Pk . | awk 'NR == 2 { print $4 }')
[ "$avail_kb" -ge "$need_kb" ] ||
    die "$work has $((avail_kb / 1024)) MiB free, the run needs about $((need_kb / 1024)) MiB"

fmt() { awk -v v="$1" -v d="${2:-3}" 'BEGIN { printf "%.*f", d, v }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "inf" }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
# speed PEER_TIME BRENNIK_TIME
speed() {
    awk -v p="$1" -v b="$2" 'BEGIN {
        if (b <= 0 || p <= 0) print "n/a"
        else if (p >= b) printf "brennik %.2fx faster\n", p / b
        else printf "brennik %.2fx slower\n", b / p }'
}
mb() { awk -v b="$1" 'BEGIN { printf "%.1f MB", b / 1e6 }'; }

# median NAME COMMAND: the median wall time in seconds of COMMAND, run by
# the shell, after a warm-up run unless warmup=0. A failing run fails the
# benchmark.
median() {
    local name=$1 cmd=$2
    if [ -n "$hyperfine" ]; then
        "$hyperfine" --runs "$runs" --warmup "${warmup:-1}" --style none --export-csv "$work/hf.csv" \
            -n "$name" "$cmd" >/dev/null 2>"$work/hf.err" ||
            { cat "$work/hf.err" >&2; die "$name failed"; }
        awk -F, 'NR == 2 { print $4 }' "$work/hf.csv"
    else
        local i t0 t1
        [ "${warmup:-1}" = 0 ] || sh -c "$cmd" >/dev/null || die "$name failed"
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

# paired ROUNDS NAME=COMMAND...: runs the commands in turn, round after round,
# ROUNDS rounds after a warm-up round, each by the shell with its output
# discarded. Sets pair_t[NAME] to each command's median wall time in seconds
# and pair_r[NAME] to the median, over the rounds, of its time divided by the
# first command's time in the same round (pair_inv[NAME] to that of the
# first command's time divided by its); pair_load to the load average after
# the rounds. A failing run fails the benchmark.
declare -A pair_t pair_r pair_inv
pair_load=""
paired() {
    local rounds=$1 r i t0 t1 a
    shift
    local names=() cmds=()
    for a in "$@"; do
        names+=("${a%%=*}")
        cmds+=("${a#*=}")
    done
    : >"$work/pairs"
    for ((r = 0; r <= rounds; r++)); do
        for ((i = 0; i < ${#cmds[@]}; i++)); do
            t0=$EPOCHREALTIME
            eval "${cmds[i]}" >/dev/null 2>&1 || die "${names[i]} failed"
            t1=$EPOCHREALTIME
            [ "$r" = 0 ] || echo "$r $i $t0 $t1" >>"$work/pairs"
        done
    done
    pair_load=$(cut -d" " -f1-3 /proc/loadavg)
    while read -r i t r v; do
        pair_t[${names[i]}]=$t
        pair_r[${names[i]}]=$r
        pair_inv[${names[i]}]=$v
    done < <(awk -v n="${#cmds[@]}" '
        function median(v, k,    j, m, t) {
            for (j = 2; j <= k; j++)
                for (m = j; m > 1 && v[m - 1] > v[m]; m--) { t = v[m]; v[m] = v[m - 1]; v[m - 1] = t }
            return k % 2 ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
        }
        { d[$1, $2] = $4 - $3; if ($1 > rounds) rounds = $1 }
        END {
            for (i = 0; i < n; i++) {
                for (r = 1; r <= rounds; r++) {
                    t[r] = d[r, i]
                    q[r] = d[r, 0] > 0 ? d[r, i] / d[r, 0] : 0
                    u[r] = d[r, i] > 0 ? d[r, 0] / d[r, i] : 0
                }
                printf "%d %.6f %.4f %.4f\n", i, median(t, rounds), median(q, rounds), median(u, rounds)
            }
        }' "$work/pairs")
}

# peak_kb N PROGRAM ARGS...: the largest max RSS, in KiB, of N runs.
peak_kb() {
    local n=$1 best=0 kb i
    shift
    if [ -z "$gnutime" ]; then
        echo 0
        return
    fi
    for ((i = 0; i < n; i++)); do
        "$gnutime" -f %M -o "$work/rss" "$@" >/dev/null 2>&1 || die "$* failed"
        kb=$(tail -n 1 "$work/rss")
        [ "$kb" -gt "$best" ] && best=$kb
    done
    echo "$best"
}

q() { printf '%q' "$1"; }

# Reads the generator's "key value" lines into the array manifest.
declare -A manifest
read_manifest() {
    local key value
    manifest=()
    while read -r key value; do manifest[$key]=$value; done <"$1"
}

# Converts scene $1 into $2.ent and $2.map with brennik $3 and checks the
# run and the outputs against the scene's manifest.
convert_checked() {
    local scene=$1 out=$2 bin=$3
    "$bin" "$scene.3ds" "$out" >"$out.stdout" || die "$bin failed on $scene.3ds"
    [ "$(cat "$out.stdout"; echo .)" = $'\nConverting--\n.' ] ||
        die "$bin printed more than the converting line on $scene.3ds: $(head -c 300 "$out.stdout")"
    read_manifest "$scene.manifest"
    local planes brushes entities
    planes=$(grep -c '^( ' "$out.map" || true)
    brushes=$(grep -c $'^{\t$' "$out.map" || true)
    entities=$(grep -c '^"classname"' "$out.ent" || true)
    [ "$planes" = "${manifest[planes]}" ] || die "$out.map: $planes planes, expected ${manifest[planes]}"
    [ "$brushes" = "${manifest[brushes]}" ] ||
        die "$out.map: $brushes brushes, expected ${manifest[brushes]}"
    [ "$entities" = "${manifest[entities]}" ] ||
        die "$out.ent: $entities entities, expected ${manifest[entities]}"
}

echo "brennik benchmark: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, scale $scale, $runs runs"
echo "load:     $(cut -d" " -f1-3 /proc/loadavg) (1, 5, 15 min); other work on the machine inflates the times"
echo "brennik:  $brennik"
echo "lib3ds:   ${lib3ds:-not built (needs lib3ds-dev)}"
echo "assimp:   ${assimp:-not installed (assimp-utils)}"
echo "timing:   ${hyperfine:-shell loop}; peak memory: ${gnutime:-not measured (needs GNU time)}"
echo "work dir: $work"

scenes=(boxes meshes mixed)
for s in "${scenes[@]}"; do
    "$gen" "$s" "$s.3ds" --scale "$scale" >"$s.manifest" || die "bench_gen $s failed"
done

misses=0
report=()
# target OK TEXT: records a target's outcome.
target() {
    if [ "$1" = 1 ]; then
        report+=("  PASS  $2")
    else
        report+=("  MISS  $2")
        misses=$((misses + 1))
    fi
}
declare -A t_brennik t_floor t_lib3ds t_assimp r_floor r_lib3ds r_assimp rss_brennik out_bytes
declare -A slow_in slow_io

for s in "${scenes[@]}"; do
    read_manifest "$s.manifest"
    convert_checked "$s" "$s" "$brennik"
    ent_size=$(stat -c %s "$s.ent")
    map_size=$(stat -c %s "$s.map")
    out_bytes[$s]=$((ent_size + map_size))
    for c in "${compares[@]}"; do
        convert_checked "$s" cmp "$c"
        if ! cmp -s "$s.ent" cmp.ent || ! cmp -s "$s.map" cmp.map; then
            die "$c writes different output for $s.3ds than $brennik"
        fi
        rm -f cmp.ent cmp.map cmp.stdout
    done

    in_q=$(q "$s.3ds")
    write_cmd="dd if=/dev/zero of=floor.ent bs=256K count=$ent_size iflag=count_bytes status=none"
    write_cmd+=" && dd if=/dev/zero of=floor.map bs=256K count=$map_size iflag=count_bytes status=none"
    t_cat=$(median "cat $s" "cat $in_q >/dev/null")
    t_write=$(median "write $s" "$write_cmd")
    t_hf=$(median "brennik $s" "$(q "$brennik") $in_q $(q "$s")")
    cpu="n/a"
    [ -z "$hyperfine" ] ||
        cpu=$(awk -F, 'NR == 2 { printf "user %.3f s, system %.3f s (means)", $5, $6 }' "$work/hf.csv")
    rss_brennik[$s]=$(peak_kb 3 "$brennik" "$s.3ds" "$s")
    # brennik, the floor and the peers in turn, round after round.
    peers=("brennik=$(q "$brennik") $in_q $(q "$s")" "floor=cat $in_q >/dev/null && $write_cmd")
    [ -z "$lib3ds" ] || peers+=("lib3ds=$(q "$lib3ds") $in_q")
    [ -z "$assimp" ] || peers+=("assimp=$(q "$assimp") info $in_q -r -s")
    paired "$runs" "${peers[@]}"
    t_brennik[$s]=${pair_t[brennik]}
    t_floor[$s]=${pair_t[floor]}
    r_floor[$s]=${pair_inv[floor]}
    rm -f floor.ent floor.map "$s.ent" "$s.map"

    echo
    echo "== $s: $(mb "${manifest[bytes]}") in, $(mb $((ent_size + map_size))) out;" \
        "${manifest[meshes]} meshes, ${manifest[triangles]} triangles, ${manifest[entities]} light entities"
    echo "   $runs rounds of brennik, the floor and the peers in turn; load after them $pair_load (1, 5, 15 min)"
    printf '   %-16s %10s %12s  %s\n' command median "peak RSS" "compared with brennik (median of the rounds' ratios)"
    printf '   %-16s %8s s %12s  %s\n' brennik "$(fmt "${t_brennik[$s]}")" "$(mib "${rss_brennik[$s]}")" \
        "$cpu; alone $(fmt "$t_hf") s"
    printf '   %-16s %8s s\n' "cat input" "$(fmt "$t_cat")"
    printf '   %-16s %8s s\n' "write outputs" "$(fmt "$t_write")"
    printf '   %-16s %8s s %12s  brennik takes %sx the floor\n' "I/O floor" "$(fmt "${t_floor[$s]}")" "" \
        "$(fmt "${r_floor[$s]}" 2)"
    if [ -n "$lib3ds" ]; then
        t_lib3ds[$s]=${pair_t[lib3ds]}
        r_lib3ds[$s]=${pair_r[lib3ds]}
        printf '   %-16s %8s s %12s  %s\n' "lib3ds load" "$(fmt "${t_lib3ds[$s]}")" \
            "$(mib "$(peak_kb 1 "$lib3ds" "$s.3ds")")" "$(speed "${r_lib3ds[$s]}" 1)"
    fi
    if [ -n "$assimp" ]; then
        t_assimp[$s]=${pair_t[assimp]}
        r_assimp[$s]=${pair_r[assimp]}
        printf '   %-16s %8s s %12s  %s\n' "assimp import" "$(fmt "${t_assimp[$s]}")" \
            "$(mib "$(peak_kb 1 "$assimp" info "$s.3ds" -r -s)")" "$(speed "${r_assimp[$s]}" 1)"
    fi
done

# Peak memory against the object count: the same boxes, ten times as many.
"$gen" boxes few.3ds --objects 1000 --lights 0 >few.manifest || die "bench_gen failed"
"$gen" boxes many.3ds --objects 10000 --lights 0 >many.manifest || die "bench_gen failed"
convert_checked few few "$brennik"
convert_checked many many "$brennik"
t_few=$(median "brennik 1000" "$(q "$brennik") few.3ds few")
t_many=$(median "brennik 10000" "$(q "$brennik") many.3ds many")
rss_few=$(peak_kb 3 "$brennik" few.3ds few)
rss_many=$(peak_kb 3 "$brennik" many.3ds many)
echo
echo "== object count: 1,000 and 10,000 boxes"
printf '   %-16s %8s s %12s\n' "1,000 objects" "$(fmt "$t_few")" "$(mib "$rss_few")"
printf '   %-16s %8s s %12s\n' "10,000 objects" "$(fmt "$t_many")" "$(mib "$rss_many")"

# The slow shapes at 1 and 10 MB (times the scale): the time per MB must
# not grow with the size, and must be at most the meshes scene's, or, where
# the output is large, its time per MB of input and output.
per_mb() { awk -v t="$1" -v b="$2" 'BEGIN { printf "%.4f", t / (b / 1e6) }'; }
read_manifest meshes.manifest
mb_in_meshes=${manifest[bytes]}
meshes_out=${out_bytes[meshes]}
pm_meshes=$(per_mb "${t_brennik[meshes]}" "$mb_in_meshes")
pmio_meshes=$(per_mb "${t_brennik[meshes]}" $((mb_in_meshes + meshes_out)))
echo
echo "== slow shapes: counts claiming far more records than their chunks hold (over: small objects whose faces run over the objects after them), points that are not a number, a material for every face"
echo "   load $(cut -d" " -f1-3 /proc/loadavg) (1, 5, 15 min)"
echo "   (meshes scene: $pm_meshes s per MB in, $pmio_meshes s per MB in+out)"
printf '   %-8s %9s %10s %10s %12s %14s\n' shape "MB in" "MB out" median "s per MB in" "s per MB in+out"
slow_shapes=(points faces groups objects over nans materials)
for shape in "${slow_shapes[@]}"; do
    worst_in=0
    worst_io=0
    for size in 1 10; do
        mbs=$(awk -v s="$scale" -v m="$size" 'BEGIN { v = s * m; if (v < 0.05) v = 0.05; print v }')
        name="$shape-$size"
        "$gen" "$shape" "$name.3ds" --mb "$mbs" >"$name.manifest" || die "bench_gen $shape failed"
        convert_checked "$name" "$name" "$brennik"
        in_b=$(stat -c %s "$name.3ds")
        out_b=$(($(stat -c %s "$name.ent") + $(stat -c %s "$name.map")))
        t=$(median "brennik $name" "$(q "$brennik") $(q "$name.3ds") $(q "$name")")
        rm -f "$name.ent" "$name.map" "$name.3ds"
        pin=$(per_mb "$t" "$in_b")
        pio=$(per_mb "$t" $((in_b + out_b)))
        printf '   %-8s %9s %10s %8s s %12s %14s\n' "$shape" "$(fmt "$(awk -v b="$in_b" 'BEGIN { print b / 1e6 }')" 2)" \
            "$(fmt "$(awk -v b="$out_b" 'BEGIN { print b / 1e6 }')" 2)" "$(fmt "$t")" "$pin" "$pio"
        awk -v a="$pin" -v b="$worst_in" 'BEGIN { exit !(a > b) }' && worst_in=$pin
        awk -v a="$pio" -v b="$worst_io" 'BEGIN { exit !(a > b) }' && worst_io=$pio
    done
    slow_in[$shape]=$worst_in
    slow_io[$shape]=$worst_io
done

# Solid mode: one closed mesh under _SOL_ per row, its faces times the
# scale. Each row prints the faces, the brushes written, the median time,
# the peak memory and the warnings brennik printed; the row's time limit
# is its target.
#   kind faces limit-in-seconds warning-it-must-print (at the full size)
solid_rows=(
    "arcade 2000 0.5 -"
    "ring 2000 0.5 -"
    "dents 20000 5 -"
    "ring 20000 5 more than 4096 brushes"
    "cavity 20000 5 too complex to split in time"
    "hollow 4000 5 -"
)
solid_runs=$((runs < 3 ? runs : 3))
declare -A t_solid solid_faces solid_warned
echo
echo "== solid mode: closed meshes under _SOL_ ($solid_runs runs each)"
printf '   %-8s %7s %8s %10s %12s\n' shape faces brushes median "peak RSS"
for row in "${solid_rows[@]}"; do
    read -r kind base limit expect <<<"$row"
    faces=$(awk -v s="$scale" -v f="$base" 'BEGIN { v = int(s * f + 0.5); print v < 1 ? 1 : v }')
    name="$kind-$base"
    "$gen" "$kind" "$name.3ds" --faces "$faces" >"$name.manifest" || die "bench_gen $kind failed"
    read_manifest "$name.manifest"
    if [ -n "$gnutime" ]; then
        "$gnutime" -f %M -o "$work/rss" "$brennik" "$name.3ds" "$name" >"$name.stdout" ||
            die "brennik failed on $name.3ds"
        rss=$(tail -n 1 "$work/rss")
    else
        "$brennik" "$name.3ds" "$name" >"$name.stdout" || die "brennik failed on $name.3ds"
        rss=0
    fi
    # Only the converting line and warnings.
    { printf '\nConverting--\n'; grep '^WARNING: ' "$name.stdout" || true; } |
        cmp -s - "$name.stdout" ||
        die "brennik printed more than the converting line and warnings on $name.3ds:" \
            "$(head -c 300 "$name.stdout")"
    brushes=$(grep -c $'^{\t$' "$name.map" || true)
    for c in "${compares[@]}"; do
        "$c" "$name.3ds" cmp >cmp.stdout || die "$c failed on $name.3ds"
        if ! cmp -s "$name.ent" cmp.ent || ! cmp -s "$name.map" cmp.map ||
            ! cmp -s "$name.stdout" cmp.stdout; then
            die "$c writes different output for $name.3ds than $brennik"
        fi
        rm -f cmp.ent cmp.map cmp.stdout
    done
    # The run above warmed the caches.
    t=$(runs=$solid_runs warmup=0 median "brennik $name" \
        "$(q "$brennik") $(q "$name.3ds") $(q "$name")")
    t_solid[$name]=$t
    solid_faces[$name]=${manifest[triangles]}
    solid_warned[$name]=1
    if [ "$expect" != - ] && ! grep -q "$expect" "$name.stdout"; then solid_warned[$name]=0; fi
    printf '   %-8s %7s %8s %8s s %12s\n' "$kind" "${manifest[triangles]}" "$brushes" "$(fmt "$t")" \
        "$(mib "$rss")"
    grep '^WARNING: ' "$name.stdout" | sed 's/^/            /' || true
    rm -f "$name.3ds" "$name.ent" "$name.map"
done

le() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }
lt() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
ok() { if "$@"; then echo 1; else echo 0; fi; }
pct() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+.1f%%", (b > 0 ? 100 * (a - b) / b : 0) }'; }

# The ratios are the medians of the rounds' ratios (see paired).
for s in meshes mixed; do
    r=$(fmt "${r_floor[$s]}" 2)
    target "$(ok le "$r" 1.5)" "$s: at most 1.5x the I/O floor (${r}x)"
done
for s in "${scenes[@]}"; do
    for peer in lib3ds assimp; do
        declare -n ratios="r_$peer"
        [ -n "${ratios[$s]:-}" ] || continue
        r=$(fmt "${ratios[$s]}" 2)
        want=1
        [ "$s/$peer" = meshes/lib3ds ] && want=5.5
        [ "$s/$peer" = boxes/assimp ] && want=3.5
        if [ "$want" = 1 ]; then
            target "$(ok lt 1 "$r")" "$s: faster than $peer loads it ($peer takes ${r}x brennik's time)"
        else
            target "$(ok le "$want" "$r")" "$s: at least ${want}x faster than $peer ($peer takes ${r}x brennik's time)"
        fi
        unset -n ratios
    done
done
for shape in "${slow_shapes[@]}"; do
    if [ "$shape" = over ]; then
        # Objects whose faces run over the objects after them: within ten
        # times the meshes scene's time per MB.
        limit=$(awk -v m="$pm_meshes" 'BEGIN { printf "%.4f", 10 * m }')
        target "$(ok le "${slow_in[$shape]}" "$limit")" \
            "$shape: at most 10x the meshes scene's time per MB ($limit s; ${slow_in[$shape]} s per MB in)"
        continue
    fi
    if le "${slow_in[$shape]}" "$pm_meshes"; then
        target 1 "$shape: at most the meshes scene's time per MB (${slow_in[$shape]} s per MB in)"
    else
        target "$(ok le "${slow_io[$shape]}" "$pmio_meshes")" \
            "$shape: at most the meshes scene's time per MB of input and output (${slow_io[$shape]} s per MB in+out; ${slow_in[$shape]} s per MB in)"
    fi
done
for row in "${solid_rows[@]}"; do
    read -r kind base limit expect <<<"$row"
    name="$kind-$base"
    target "$(ok le "${t_solid[$name]}" "$limit")" \
        "solid $kind, ${solid_faces[$name]} faces: under $limit s ($(fmt "${t_solid[$name]}") s)"
    if [ "$expect" != - ] && [ "$scale" = 1 ]; then
        target "${solid_warned[$name]}" \
            "solid $kind, ${solid_faces[$name]} faces: left out with \"$expect\""
    fi
done
if [ -n "$gnutime" ]; then
    for s in "${scenes[@]}"; do
        target "$(ok lt "${rss_brennik[$s]}" 16384)" "$s: peak memory under 16 MiB ($(mib "${rss_brennik[$s]}"))"
    done
    growth=$(pct "${rss_brennik[mixed]}" "${rss_brennik[boxes]}")
    target "$(ok lt "${rss_brennik[mixed]}" "$(awk -v b="${rss_brennik[boxes]}" 'BEGIN { print b * 1.1 }')")" \
        "peak memory grows by less than 10% from boxes to mixed ($growth)"
    # A few pages of slack for the allocator and the loader.
    target "$(ok le "$rss_many" $((rss_few + 64)))" \
        "peak memory does not grow from 1,000 to 10,000 objects ($(pct "$rss_many" "$rss_few"))"
fi

echo
if [ "$scale" = 1 ]; then
    echo "targets:"
else
    echo "targets (set for the full size; this run is at scale $scale):"
fi
printf '%s\n' "${report[@]}"
[ "${#compares[@]}" -eq 0 ] ||
    echo "output identical to ${compares[*]} on every scene"
if [ "$misses" -gt 0 ] && [ "$strict" = 1 ]; then
    die "$misses target(s) missed"
fi
exit 0
