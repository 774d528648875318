#!/bin/sh
# Times CI as the budget counts it: a fresh clone of this repository's
# current commit, `.ci/run` pinned to two processors, no compiler cache.
# Usage: scripts/ci-time.sh [commit]   (default: HEAD)
# Prints the wall time and CI's exit code; CI's output stays in
# ${TMPDIR:-/tmp}/zrv-ci-time.log.
set -u
repo=$(cd "$(dirname "$0")/.." && pwd)
rev=${1:-HEAD}
rev=$(git -C "$repo" rev-parse "$rev") || exit 2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/zrv-ci-time.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
git clone -q --no-local "$repo" "$tmp/zrv" && git -C "$tmp/zrv" checkout -q "$rev" || exit 2
start=$(date +%s)
CCACHE_DISABLE=1 taskset -c 0,1 "$tmp/zrv/.ci/run" >"$tmp/ci.log" 2>&1
rc=$?
end=$(date +%s)
log="${TMPDIR:-/tmp}/zrv-ci-time.log"
cp "$tmp/ci.log" "$log"
tail -n 5 "$log"
secs=$((end - start))
echo "ci-time: ${secs} s ($((secs / 60)) min $((secs % 60)) s) on 2 processors, compiler cache off, exit code $rc, load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $rc
