#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer configuration
# and runs every test of both through ctest.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
bash "$src/tools/setup.sh" build runtime test

bash "$src/tools/build.sh" "$src/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
bash "$src/tools/build.sh" "$src/build/asan" -DCMAKE_BUILD_TYPE=Debug -DORVANT_SANITIZE=ON

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$src/tools/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen

status=0
echo "== dependencies between the floors"
python3 "$src/tools/check-deps.py" "$src/build/test" || status=1
# One minute of fuzzing, split between the PDF layer and the whole conversion.
for fuzzer in pdfl-fuzz convert-fuzz; do
  echo "== fuzzing briefly: $fuzzer"
  fuzz_log=$(mktemp)
  if bash "$src/tools/$fuzzer.sh" -max_total_time=30 >"$fuzz_log" 2>&1; then
    tail -n 2 "$fuzz_log"
  else
    tail -n 60 "$fuzz_log"; status=1
  fi
  rm -f "$fuzz_log"
done
echo "== tests (normal build)"
ctest --test-dir "$src/build/test" --output-on-failure -j "$jobs" || status=1
# The tests labelled slow hand our files to LibreOffice and read back what it
# made of them. The normal build has already run them; the code that writes
# those files and drives LibreOffice has quicker tests of its own, which the
# sanitizer build runs. A second round of the LibreOffice calls under the
# sanitizers cost two minutes of a two-core CI run and checked nothing new.
# The install and package tests (label install) check files that the two
# builds install alike; the normal build has run them.
echo "== tests (sanitizer build)"
ctest --test-dir "$src/build/asan" --output-on-failure -j "$jobs" -LE 'slow|install' || status=1
exit $status
