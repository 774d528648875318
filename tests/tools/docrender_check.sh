#!/bin/sh
# Renders the fixture and checks the page count and the pictures written.
set -e
tool="$1"; input="$2"; out="$3"
rm -rf "$out"; mkdir -p "$out"
count=$("$tool" "$input" "$out")
[ "$count" -ge 2 ] || { echo "page count $count"; exit 1; }
for n in $(seq 1 "$count"); do
  [ -s "$out/page-$n.png" ] || { echo "page-$n.png missing"; exit 1; }
done
# One page on request.
rm -rf "$out/one"; mkdir -p "$out/one"
"$tool" "$input" "$out/one" 2 2 >/dev/null
[ -s "$out/one/page-2.png" ] && [ ! -e "$out/one/page-1.png" ] || { echo "page range ignored"; exit 1; }
echo "ok: $count pages"
