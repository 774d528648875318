#!/bin/sh
# Rich fixtures (sections, columns, tables, notes, headers, pictures, a
# long list and a table across pages),
# written by LibreOffice as DOCX, ODT, DOC and RTF, and by us as DOC, make as
# many pages in docrender as in LibreOffice's PDF of each: within 1 page or 5 %
# for at least 95 % of the files, and every DOC we wrote.
# Skips (exit 77) where LibreOffice or pdfinfo is missing.
set -e
tool="$1"; data="$2"; out="$3"; convert="$4"
command -v soffice >/dev/null 2>&1 || { echo "skipped: LibreOffice (soffice) is not installed"; exit 77; }
command -v pdfinfo >/dev/null 2>&1 || { echo "skipped: pdfinfo (poppler-utils) is not installed"; exit 77; }
rm -rf "$out"; mkdir -p "$out/src"
cp "$data"/native/roundtrip/tables.rtf "$data"/native/roundtrip/fields-notes.rtf "$data"/layout/sections4.rtf \
   "$data"/layout/sections_odd_even.rtf "$data"/layout/lists_tables_long.rtf "$data"/markup/docx/lo_rich.docx \
   "$data"/native/doc/rich.doc "$out/src/"
profile="-env:UserInstallation=file://$out/profile"
# Our own DOC of each source, made while LibreOffice converts: it must lay out the pages we do.
mkdir -p "$out/all"
(
  for f in "$out"/src/*; do
    name=$(basename "$f"); name="${name%.*}"
    "$convert" "$f" "$out/all/$name-ours.doc" >/dev/null 2>&1 || echo "$name" >> "$out/unsaved"
  done
) &
ours=$!
for fmt in docx odt doc rtf; do
  soffice --headless --norestore "$profile" --convert-to $fmt --outdir "$out/$fmt" "$out"/src/* >/dev/null 2>&1 || true
done
# One name per file, so that one conversion makes every PDF.
wait "$ours"
for fmt in docx odt doc rtf; do
  for f in "$out/$fmt"/*; do
    [ -f "$f" ] && cp "$f" "$out/all/$(basename "${f%.*}")-$fmt.$fmt"
  done
done
# Its PDF leaves out the blank pages that odd and even section starts insert,
# unless told to keep them; the printed pages are what count.
keep='pdf:writer_pdf_Export:{"IsSkipEmptyPages":{"type":"boolean","value":"false"}}'
soffice --headless --norestore "$profile" --convert-to "$keep" --outdir "$out/pdf" "$out"/all/* >/dev/null 2>&1 || true
if ! ls "$out"/pdf/*.pdf >/dev/null 2>&1; then
  soffice --headless --norestore "$profile" --convert-to pdf --outdir "$out/pdf" "$out"/all/* >/dev/null 2>&1 || true
fi
# Our page counts, all in one run.
"$tool" --count "$out"/all/* > "$out/counts" 2>/dev/null || true
total=0; near=0; ours_far=0
for f in "$out"/all/*; do
  pdf="$out/pdf/$(basename "${f%.*}").pdf"
  [ -s "$pdf" ] || continue
  theirs=$(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }')
  ours=$(awk -v f="$f" '{ n = $1; sub(/^[0-9]+ /, ""); if ($0 == f) print n }' "$out/counts")
  total=$((total + 1))
  if awk -v a="$ours" -v b="$theirs" 'BEGIN { d = a - b; if (d < 0) d = -d; exit (d <= 1 || d * 100 <= 5 * b) ? 0 : 1 }'; then
    near=$((near + 1))
  else
    case "$f" in *-ours.doc) ours_far=$((ours_far + 1)) ;; esac
  fi
  echo "$(basename "$f"): here $ours, LibreOffice $theirs"
done
[ "$total" -gt 0 ] || { echo "skipped: LibreOffice could not convert the fixtures"; exit 77; }
echo "$near of $total within 1 page or 5 %"
[ ! -s "$out/unsaved" ] || { echo "not saved as DOC: $(cat "$out/unsaved")"; exit 1; }
[ "$ours_far" -eq 0 ] || { echo "LibreOffice lays out $ours_far of our DOC files on other page counts"; exit 1; }
[ $((near * 100)) -ge $((total * 95)) ] || { echo "fewer than 95 % of the files are near LibreOffice's page count"; exit 1; }
