#!/bin/sh
# Writes the RTF that LibreOffice and pandoc make of each HTML page here, and
# LibreOffice's text export of each RTF, as written. Run from this folder.
#   NAME.rtf         LibreOffice from NAME.html
#   NAME-pandoc.rtf  pandoc from NAME.html
#   *.lo.txt         LibreOffice's text of each RTF
set -e
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
soffice --headless "-env:UserInstallation=file://$work/profile" "--infilter=HTML (StarWriter)" \
    --convert-to rtf --outdir . rich.html scripts.html >/dev/null
for f in rich scripts; do
    pandoc -s -f html -t rtf -o "$f-pandoc.rtf" "$f.html"
done
soffice --headless "-env:UserInstallation=file://$work/profile" --convert-to "txt:Text (encoded):UTF8" \
    --outdir "$work/txt" rich.rtf scripts.rtf rich-pandoc.rtf scripts-pandoc.rtf >/dev/null
for f in rich scripts rich-pandoc scripts-pandoc; do
    cp "$work/txt/$f.txt" "$f.lo.txt"
done
