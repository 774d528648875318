#!/bin/sh
# Writes the DOCX fixtures and LibreOffice's text of each. Run from this folder.
#   pandoc_rich.docx  pandoc from rich.md (headings, nested lists, a table,
#                     footnotes, a link, a picture, a table of contents)
#   lo_rich.docx      LibreOffice from rich.rtf (sections with columns,
#                     headers and footers, merged cells, notes, fields, a bookmark, a picture)
#   lo_lists.docx     LibreOffice from pandoc_rich.docx
#   word_template.docx  python3-docx on its Word-written template (make_word_template_fixture.py)
#   lo_textbox.docx   LibreOffice with two text boxes, and its own reading of them (make_textbox_fixture.py)
#   *.lo.txt          LibreOffice's own text export of each, without its byte-order mark
set -e
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pandoc rich.md -o pandoc_rich.docx --toc
cp pandoc_rich.docx "$work/pandoc_src.docx"
cp rich.rtf pic.png "$work/"
soffice --headless "-env:UserInstallation=file://$work/profile" --convert-to docx --outdir "$work/lo" \
    "$work/rich.rtf" "$work/pandoc_src.docx" >/dev/null
cp "$work/lo/rich.docx" lo_rich.docx
cp "$work/lo/pandoc_src.docx" lo_lists.docx
/usr/bin/python3 make_word_template_fixture.py
soffice --headless "-env:UserInstallation=file://$work/profile" --convert-to "txt:Text (encoded):UTF8" \
    --outdir "$work/txt" lo_rich.docx lo_lists.docx pandoc_rich.docx word_template.docx >/dev/null
for f in lo_rich lo_lists pandoc_rich word_template; do
    sed '1s/^\xEF\xBB\xBF//' "$work/txt/$f.txt" > "$f.lo.txt"
done
/usr/bin/python3 make_textbox_fixture.py
