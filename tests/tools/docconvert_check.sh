#!/bin/sh
# Converts a fixture to RTF, to an encrypted document and back, and to text; every result
# holds the paragraphs of the fixture. Wrong passwords, missing files and unknown formats fail.
set -e
convert="$1"; dump="$2"; input="$3"; out="$4"
rm -rf "$out"; mkdir -p "$out"
"$dump" "$input" > "$out/expected.txt"
"$convert" "$input" "$out/copy.rtf"
"$dump" "$out/copy.rtf" > "$out/copy.txt"
cmp "$out/expected.txt" "$out/copy.txt" || { echo "RTF copy differs"; exit 1; }
ZRV_TEST_PASSWORD=secret "$convert" "$input" "$out/locked.cod"
ZRV_TEST_PASSWORD=secret "$convert" "$out/locked.cod" "$out/unlocked.rtf"
"$dump" "$out/unlocked.rtf" > "$out/unlocked.txt"
cmp "$out/expected.txt" "$out/unlocked.txt" || { echo "encrypted round trip differs"; exit 1; }
if ZRV_TEST_PASSWORD=wrong "$convert" "$out/locked.cod" "$out/wrong.rtf" 2>/dev/null; then echo "wrong password opened"; exit 1; fi
"$convert" "$input" "$out/plain.txt"
grep -q "Header one" "$out/plain.txt" || { echo "text export lacks the table"; exit 1; }
if "$convert" "$out/missing.rtf" "$out/x.rtf" 2>/dev/null; then echo "missing file converted"; exit 1; fi
if "$convert" "$input" "$out/x.unknown" 2>/dev/null; then echo "unknown format written"; exit 1; fi
echo ok
