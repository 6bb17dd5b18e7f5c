#!/bin/bash
# Builds the whole-conversion libFuzzer target (open, page analysis, every
# output format, the OCR road with the stand-in plug-in) with clang in the
# PDF layer's fuzz build and runs it over the PDF layer's checked-in corpus,
# inputs up to 1 MB. Arguments go to libFuzzer, e.g.
#   tools/convert-fuzz.sh -max_total_time=30      (CI)
# New inputs go to a scratch corpus folder, never into the repository's.
# The limits reach what a hostile file can cost: more than 2 GiB or 60 s for
# one input is a finding.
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
cmake --build "$build" --target convert_fuzz

work=$(mktemp -d "${TMPDIR:-/tmp}/convert-fuzz-corpus-XXXXXX")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/convert-fuzz-tmp-XXXXXX")
trap 'rm -rf "$work" "$scratch"' EXIT
cd "$build"
TMPDIR=$scratch \
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
LSAN_OPTIONS=suppressions=$root/tests/platform/pdfl/core/fuzz/lsan.supp \
  "$build/tests/engine/convert_fuzz" -rss_limit_mb=2048 -timeout=60 -max_len=1048576 "$@" "$work" "$corpus"
