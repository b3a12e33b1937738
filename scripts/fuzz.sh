#!/usr/bin/env bash
# scripts/fuzz.sh TARGET SECONDS [DIR...]: fuzzes one target (fuzz_workbook,
# fuzz_adoxml, fuzz_filtersort, fuzz_inifile, fuzz_serviceparams) with
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer for SECONDS.
# Builds with clang into build-fuzz/ (QV_FUZZ_BUILD_DIR); starts from the
# target's seeds, its regression inputs, the corpus of earlier runs
# (build-fuzz/corpus/TARGET, kept) and any DIR given. Inputs that fail are
# written to build-fuzz/artifacts/TARGET/; minimise one with
#   build-fuzz/bin/TARGET -minimize_crash=1 -runs=10000 FILE
# and add it under tests/fuzz/regressions/TARGET/ once fixed.
set -euo pipefail
if [ $# -lt 2 ]; then
    echo "usage: scripts/fuzz.sh TARGET SECONDS [DIR...]" >&2
    exit 2
fi
target=$1 seconds=$2
shift 2
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QV_FUZZ_BUILD_DIR:-$root/build-fuzz}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQV_FUZZ=ON -DQV_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "${QV_JOBS:-8}" --target "$target" fuzz_seeds
seeds=$build/tests/fuzz/seeds
"$build/bin/fuzz_seeds" "$seeds"
corpus=$build/corpus/$target
artifacts=$build/artifacts/$target
mkdir -p "$corpus" "$artifacts"
inputs=("$corpus" "$seeds/$target")
[ -d "$root/tests/fuzz/regressions/$target" ] && inputs+=("$root/tests/fuzz/regressions/$target")
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export QT_QPA_PLATFORM=offscreen
exec "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=262144 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 "${inputs[@]}" "$@"
