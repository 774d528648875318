#!/bin/sh
# Installs the Debian packages listed in scripts/deps.txt that are not there yet.
set -e
here=$(cd "$(dirname "$0")" && pwd)
missing=""
for p in $(grep -v '^\s*#' "$here/deps.txt" | tr -s ' \t' '\n' | grep -v '^$'); do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends $missing
