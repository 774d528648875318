#!/bin/sh
# Writes tables.odt (from tables.html: a header row, spans, shading, borders
# and a table in a cell) and pandoc-table.odt (pandoc's DOCX of
# pandoc-table.md) with LibreOffice. Run from this folder; needs soffice and pandoc.
set -e
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pandoc pandoc-table.md -o "$work/pandoc-table.docx"
soffice --headless -env:UserInstallation="file://$work/profile" --infilter="HTML (StarWriter)" \
    --convert-to odt:writer8 --outdir . tables.html
soffice --headless -env:UserInstallation="file://$work/profile" --convert-to odt:writer8 --outdir . \
    "$work/pandoc-table.docx"
