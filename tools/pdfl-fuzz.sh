#!/bin/bash
# Builds the PDF layer's libFuzzer target with clang and runs it over the
# checked-in corpus, inputs up to 1 MB. Arguments go to libFuzzer, e.g.
#   tools/pdfl-fuzz.sh -max_total_time=60      (CI)
#   tools/pdfl-fuzz.sh -max_total_time=900     (a long run)
# New inputs go to a scratch corpus folder, never into the repository's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PDFL_FUZZ_BUILD:-$root/build/pdfl-fuzz}
corpus=$root/tests/platform/pdfl/core/fuzz-corpus
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
# As tools/build.sh: cheap on a cold cache.
export CCACHE_DEPEND=1 CCACHE_NOCOMPRESS=1

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DORVANT_FUZZ=ON \
  -DCMAKE_C_FLAGS="-fsanitize=address,fuzzer-no-link" \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,fuzzer-no-link" >/dev/null
cmake --build "$build" --target pdfl_core_fuzz

work=$(mktemp -d "${TMPDIR:-/tmp}/pdfl-fuzz-corpus-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$build"
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
LSAN_OPTIONS=suppressions=$root/tests/platform/pdfl/core/fuzz/lsan.supp \
  "$build/tests/platform/pdfl/core/pdfl_core_fuzz" -rss_limit_mb=4096 -timeout=30 -max_len=1048576 "$@" "$work" "$corpus"
