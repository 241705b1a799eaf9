#!/usr/bin/env bash
# The Windows build: brennik.exe cross-built with mingw-w64, the whole suite
# cross-built and run under wine, and the zip. The groups bound to Linux
# (the lib3ds oracle, the Linux map compilers) are not part of that build,
# so nothing is skipped there either: a skipped test fails this step too.
# Then brennik.exe under wine must write the same bytes as the Linux build
# for the benchmark's scenes at their tiny size and for examples/.
#
# The windows test preset runs a failed test up to three times: under load,
# wine now and then fails to start a test program at all (it ends at once
# with no output), which says nothing about the program.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset windows -DBRENNIK_WERROR=ON
if declare -F workflow >/dev/null; then
  workflow windows
else
  cmake --workflow --preset windows
fi
ls -l build/windows/brennik-*.zip

# The Linux side: a native Release build of brennik and the scene generator.
linux=build/windows-compare
cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=Release -DBRENNIK_TESTS=OFF >/dev/null
cmake --build "$linux" -j6 --target brennik bench_gen >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/linux" "$work/windows"
for s in boxes meshes mixed; do
  "$linux/bench_gen" "$s" "$work/$s.3ds" --scale 0.01 >/dev/null
done
cp examples/*.3ds "$work/"

export WINEPREFIX="$PWD/build/windows/wineprefix" WINEDEBUG=-all
exe=$(winepath -w "$PWD/build/windows/brennik.exe")
failed=0
for scene in "$work"/*.3ds; do
  name=$(basename "$scene" .3ds)
  cp "$scene" "$work/linux/" && cp "$scene" "$work/windows/"
  (cd "$work/linux" && "$OLDPWD/$linux/brennik" "$name" >/dev/null)
  (cd "$work/windows" && wine "$exe" "$name" >/dev/null)
  for ext in ent map; do
    if cmp "$work/linux/$name.$ext" "$work/windows/$name.$ext"; then
      echo "same bytes: $name.$ext ($(wc -c <"$work/linux/$name.$ext") bytes)"
    else
      failed=1
    fi
  done
done
[ "$failed" = 0 ] || { echo "brennik.exe wrote other bytes than the Linux build"; exit 1; }
