#!/usr/bin/python3
"""Writes word_template.docx with python3-docx, whose default template (styles,
numbering, theme, settings) was written by Microsoft Word. Run with the
system Python (/usr/bin/python3) from this folder; then make_docx_fixtures.sh
writes LibreOffice's text of it."""
import docx
from docx.enum.text import WD_BREAK
from docx.shared import Inches

d = docx.Document()
d.add_heading("Quarterly Report", 0)
d.add_heading("Summary", level=1)
p = d.add_paragraph("Sales rose in ")
p.add_run("every region").bold = True
p.add_run(", led by the ")
p.add_run("north").italic = True
p.add_run(".")
d.add_paragraph("First point", style="List Bullet")
d.add_paragraph("Second point", style="List Bullet 2")
d.add_paragraph("Numbered step", style="List Number")
d.add_paragraph("A quotation from the board.", style="Intense Quote")
t = d.add_table(rows=3, cols=3)
t.style = "Light Grid Accent 1"
for r, row in enumerate(t.rows):
    for c, cell in enumerate(row.cells):
        cell.text = "R%dC%d" % (r + 1, c + 1)
t.cell(0, 0).merge(t.cell(0, 1))
d.add_picture("pic.png", width=Inches(1))
p = d.add_paragraph("Before the break")
p.add_run().add_break(WD_BREAK.LINE)
p.add_run("after the break.")
s = d.add_section()
s.header.paragraphs[0].text = "Second section header"
d.add_paragraph("Closing paragraph in the second section.")
d.save("word_template.docx")
