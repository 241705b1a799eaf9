#!/usr/bin/env bash
# Benchmark smoke run: a Release build of brennik and the bench tools, then
# the benchmark script at its tiny size. It checks that every scene
# converts, that the outputs hold what the generator says, that the other
# builds of this CI run (Debug, clang) write byte-identical files, and that
# the comparisons with lib3ds and assimp ran wherever their packages are
# installed. Timings at this size mean little, so missed targets do not
# fail it. Then solid mode's brush counts against CGAL's exact convex
# decomposition (bench/solid_reference): it fails when brennik needs more
# brushes than CGAL on any solid of the tests. CI installs CGAL, so a
# build without it fails here too.
set -euo pipefail
cd "$(dirname "$0")/../.."

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
# The comparisons that this machine's packages allow, as the rows that
# bench/run.sh prints for them.
rows=()
installed lib3ds-dev && rows+=("lib3ds load")
installed assimp-utils && rows+=("assimp import")

dir=build/bench-smoke
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRENNIK_TESTS=OFF >/dev/null
targets=(brennik bench_gen)
# With lib3ds-dev, CMake must have made the lib3ds loader: building it by
# name fails otherwise.
installed lib3ds-dev && targets+=(lib3ds_load)
cmake --build "$dir" --target "${targets[@]}" ||
    { echo "bench smoke: could not build ${targets[*]} (lib3ds_load: did CMake find lib3ds-dev?)"; exit 1; }

compare=()
for other in build/debug/brennik build/clang/brennik; do
    [ -x "$other" ] && compare+=(--compare "$other")
done
echo "bench/run.sh --tiny: every benchmark scene at 1% of its size, about 20 s"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
bash bench/run.sh --build "$dir" --tiny "${compare[@]}" | tee "$log"

# One row per scene for each comparison, as many as brennik's own rows.
scenes=$(grep -c '^   brennik ' "$log")
ran="brennik"
for row in "${rows[@]}"; do
    n=$(grep -c "^   $row " "$log" || true)
    if [ "$n" != "$scenes" ]; then
        echo "bench smoke: \"$row\" on $n of $scenes scenes, although its package is installed"
        exit 1
    fi
    ran+=", $row"
done
echo "bench smoke: $ran on all $scenes scenes"

# Built by name: the Ninja generator lists no targets in its help.
echo "solid_reference: solid mode's brush counts against CGAL's (about a minute to build)"
cmake --build "$dir" --target solid_reference ||
    { echo "bench smoke: could not build solid_reference: CGAL, GMP or MPFR not found" \
           "(apt-get install -y libcgal-dev libgmp-dev libmpfr-dev)"; exit 1; }
"$dir/solid_reference"
