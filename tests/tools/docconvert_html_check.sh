#!/bin/sh
# Reads copies from a browser (with the clipboard header) and from pandoc (without it, with a
# picture beside the page) as clipboard HTML and saves them as RTF; their texts come through.
set -e
convert="$1"; dump="$2"; data="$3"; out="$4"
rm -rf "$out"; mkdir -p "$out"
"$convert" --clipboard-html "$data/browser_copy.html" "$out/browser.rtf"
"$dump" "$out/browser.rtf" > "$out/browser.txt"
grep -q "^Getting started" "$out/browser.txt" || { echo "browser copy lacks its heading"; exit 1; }
grep -q "tables=1 fields=1" "$out/browser.txt" || { echo "browser copy lacks its table or link"; exit 1; }
printf '<p>pic <img src="dot.png"> here</p>' > "$out/page.html"
cp "$data/dot.png" "$out/dot.png"
"$convert" --clipboard-html "$out/page.html" "$out/page.rtf"
"$dump" "$out/page.rtf" | grep -q "pictures=1" || { echo "local picture not read"; exit 1; }
"$convert" --clipboard-html "$data/pandoc_notes.html" "$out/notes.txt"
grep -q "Release notes" "$out/notes.txt" || { echo "pandoc page lacks its heading"; exit 1; }
echo ok
