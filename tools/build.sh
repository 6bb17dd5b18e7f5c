#!/usr/bin/env bash
# tools/build.sh DIR [cmake options...]: configures (once) and builds into DIR with Ninja.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
# Let ccache share objects between checkouts in different folders (CI clones
# afresh): paths below the source tree are hashed relative to it.
export CCACHE_BASEDIR="$src" CCACHE_NOHASHDIR=1
# A cold cache (a fresh CI machine) makes ccache pure overhead: by default it
# runs the preprocessor once more to hash a file and compresses every object,
# a fifth more CPU than the compiler alone. Depend mode hashes the headers the
# compiler lists in its .d file instead, and objects are stored as they are;
# that leaves about a twentieth, while a warm cache still hits.
export CCACHE_DEPEND=1 CCACHE_NOCOMPRESS=1
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$src" -B "$dir" -G Ninja "$@"
fi
cmake --build "$dir"
