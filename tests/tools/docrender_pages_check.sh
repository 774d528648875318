#!/bin/sh
# A long document in Times New Roman 12 pt, generated here, makes as many
# pages in docrender as LibreOffice makes of the same file (within 2 %).
# Skips (exit 77) where LibreOffice or pdfinfo is missing.
set -e
tool="$1"; out="$2"
command -v soffice >/dev/null 2>&1 || { echo "skipped: LibreOffice (soffice) is not installed"; exit 77; }
command -v pdfinfo >/dev/null 2>&1 || { echo "skipped: pdfinfo (poppler-utils) is not installed"; exit 77; }
rm -rf "$out"; mkdir -p "$out"
awk 'BEGIN {
  split("the a of licence to and software program in that for you this any is be or by with may not "\
        "conditions copyright distribute modify work covered source object code terms permission "\
        "notwithstanding whatsoever including warranty merchantability fitness particular purpose", w, " ");
  nw = 0; for (k in w) nw++;
  seed = 4711;
  printf "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}}\n";
  printf "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\\sectd\n";
  for (p = 0; p < 500; p++) {
    seed = (seed * 1103515245 + 12345) % 2147483648; n = 8 + int(seed / 65536) % 120;
    printf "\\pard\\plain\\nowidctlpar\\sa120\\f0\\fs24 ";
    for (i = 0; i < n; i++) {
      seed = (seed * 1103515245 + 12345) % 2147483648; t = w[1 + int(seed / 65536) % nw];
      if (i == 0) t = toupper(substr(t, 1, 1)) substr(t, 2);
      if (i % 37 == 5) t = "{\\b " t "}"; else if (i % 41 == 7) t = "{\\i " t "}";
      printf "%s%s", (i ? " " : ""), t;
    }
    printf ".\\par\n";
  }
  printf "}\n";
}' > "$out/long.rtf"
soffice --headless --norestore "-env:UserInstallation=file://$out/profile" --convert-to pdf --outdir "$out" \
  "$out/long.rtf" >/dev/null 2>&1 || true
[ -s "$out/long.pdf" ] || { echo "skipped: LibreOffice could not convert the document"; exit 77; }
theirs=$(pdfinfo "$out/long.pdf" | awk '/^Pages:/ { print $2 }')
ours=$("$tool" "$out/long.rtf" "$out" 1 1)
echo "pages: here $ours, LibreOffice $theirs"
awk -v a="$ours" -v b="$theirs" 'BEGIN { d = a - b; if (d < 0) d = -d; exit (b > 0 && d * 100 <= 2 * b) ? 0 : 1 }' ||
  { echo "page counts more than 2 % apart"; exit 1; }
