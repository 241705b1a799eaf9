#!/usr/bin/env bash
# Benchmark smoke run: a Release build of brennik and the bench tools, then
# the benchmark script at its tiny size. It checks that every scene
# converts, that the outputs hold what the generator says, and that the
# other builds of this CI run (Debug, clang) write byte-identical files.
# Timings at this size mean little, so missed targets do not fail it.
# Then solid mode's brush counts against CGAL's exact convex decomposition
# (bench/solid_reference): it fails when brennik needs more brushes than
# CGAL on any solid of the tests. CI installs CGAL, so a build without it
# fails here too.
set -euo pipefail
cd "$(dirname "$0")/../.."

dir=build/bench-smoke
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRENNIK_TESTS=OFF >/dev/null
targets=(brennik bench_gen)
cmake --build "$dir" --target help | grep -q lib3ds_load && targets+=(lib3ds_load)
cmake --build "$dir" --target "${targets[@]}"

compare=()
for other in build/debug/brennik build/clang/brennik; do
    [ -x "$other" ] && compare+=(--compare "$other")
done
bash bench/run.sh --build "$dir" --tiny "${compare[@]}"

if ! cmake --build "$dir" --target help | grep -q solid_reference; then
    echo "bench: solid_reference is not built: CGAL, GMP or MPFR not found" \
         "(apt-get install -y libcgal-dev libgmp-dev libmpfr-dev)"
    exit 1
fi
cmake --build "$dir" --target solid_reference
"$dir/solid_reference"
