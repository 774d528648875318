#!/bin/sh
# Renders the fixture and checks the page count and the pictures written:
# PNG files of a Letter page at 96 DPI, pages that differ from each other,
# and a page rendered alone that is the same picture as in the whole run.
set -e
tool="$1"; input="$2"; out="$3"
rm -rf "$out"; mkdir -p "$out"
count=$("$tool" "$input" "$out")
[ "$count" -ge 2 ] || { echo "page count $count"; exit 1; }
for n in $(seq 1 "$count"); do
  page="$out/page-$n.png"
  [ -s "$page" ] || { echo "page-$n.png missing"; exit 1; }
  # The signature, then the header's width and height (816 x 1056, big-endian).
  head=$(od -An -tx1 -N24 "$page" | tr -d ' \n')
  [ "$head" = "89504e470d0a1a0a0000000d4948445200000330""00000420" ] ||
    { echo "page-$n.png is not an 816 x 1056 PNG: $head"; exit 1; }
done
! cmp -s "$out/page-1.png" "$out/page-2.png" || { echo "pages 1 and 2 are the same picture"; exit 1; }
# One page on request.
rm -rf "$out/one"; mkdir -p "$out/one"
"$tool" "$input" "$out/one" 2 2 >/dev/null
[ -s "$out/one/page-2.png" ] && [ ! -e "$out/one/page-1.png" ] || { echo "page range ignored"; exit 1; }
cmp -s "$out/one/page-2.png" "$out/page-2.png" || { echo "page 2 alone differs from page 2 of the whole run"; exit 1; }
echo "ok: $count pages"
