#!/usr/bin/env bash
# Installs every Debian package of the named lists that is not installed yet:
#   tools/setup.sh build runtime test
# reads tools/packages-build.txt, packages-runtime.txt and packages-test.txt
# (build and runtime when no list is named).
# Idempotent: on a machine that has them all it asks no package server.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$@")
[ ${#lists[@]} -gt 0 ] || lists=(build runtime)
files=()
for list in "${lists[@]}"; do
  file=$here/packages-$list.txt
  if [ ! -f "$file" ]; then
    echo "setup: no package list $file" >&2
    exit 2
  fi
  files+=("$file")
done
mapfile -t wanted < <(cat "${files[@]}" | grep -v '^\s*#' | sed 's/\s//g' | grep -v '^$' | sort -u)

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
