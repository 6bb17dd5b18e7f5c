#!/bin/bash
# Reads mutated language packs with the sanitizer build's pack reader:
#   tools/lpck-fuzz.sh [ROUNDS]      (default 10000)
# Builds build/asan's glyph tests when needed (configure it first with
#   tools/build.sh build/asan -DCMAKE_BUILD_TYPE=Debug -DORVANT_SANITIZE=ON).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LPCK_FUZZ_BUILD:-$root/build/asan}
rounds=${1:-10000}
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
# As tools/build.sh: cheap on a cold cache.
export CCACHE_DEPEND=1 CCACHE_NOCOMPRESS=1
cmake --build "$build" --target ocr_glyphs_tests
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
LSAN_OPTIONS=suppressions=$root/tools/lsan.supp \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
ORVANT_LPCK_FUZZ_ROUNDS=$rounds \
  "$build/tests/ocr/glyphs/ocr_glyphs_tests" --gtest_filter=LanguagePackReader.SurvivesMutatedPacks
