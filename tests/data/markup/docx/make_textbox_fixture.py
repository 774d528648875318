#!/usr/bin/env python3
"""Writes lo_textbox.docx (LibreOffice's DOCX of an ODT with two text boxes: a
shape with its VML copy each), ../../native/doc/textbox.doc (its DOC of that
DOCX) and lo_textbox.lo.txt, the paragraphs of
LibreOffice's own reading of that DOCX (its ODT), text boxes included, which
its plain-text export leaves out. Run from this folder; needs soffice."""
import os, shutil, subprocess, tempfile, zipfile
import xml.etree.ElementTree as ET

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
      'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"')
BODY = (
    '<text:p>The quarterly report begins before the box with a paragraph of ordinary words that flow around it.</text:p>'
    '<text:p>This anchor paragraph holds the text box<draw:frame draw:style-name="fr1" draw:name="Box1" '
    'text:anchor-type="paragraph" svg:x="2cm" svg:y="0.5cm" svg:width="6cm" svg:height="3cm"><draw:text-box>'
    '<text:p>Boxed first line of the sidebar</text:p><text:p>Boxed second line with a summary</text:p>'
    '</draw:text-box></draw:frame> and continues after it with more sentences.</text:p>'
    '<text:p>A second box sits in this paragraph<draw:frame draw:style-name="fr1" draw:name="Box2" '
    'text:anchor-type="as-char" svg:width="4cm" svg:height="1.5cm"><draw:text-box><text:p>Inline callout words'
    '</text:p></draw:text-box></draw:frame> as a character.</text:p>'
    '<text:p>The closing paragraph comes after every box and ends the document.</text:p>')
CONTENT = ('<?xml version="1.0" encoding="UTF-8"?><office:document-content ' + NS + ' office:version="1.3">'
           '<office:automatic-styles><style:style style:name="fr1" style:family="graphic"><style:graphic-properties '
           'fo:border="0.06pt solid #000000" style:wrap="parallel"/></style:style></office:automatic-styles>'
           '<office:body><office:text>' + BODY + '</office:text></office:body></office:document-content>')
MANIFEST = ('<?xml version="1.0" encoding="UTF-8"?><manifest:manifest '
            'xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">'
            '<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>'
            '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/></manifest:manifest>')
TEXT = '{urn:oasis:names:tc:opendocument:xmlns:text:1.0}'


def own_text(e):
    s = e.text or ''
    for c in e:
        if c.tag == TEXT + 's':
            s += ' '
        elif c.tag not in (TEXT + 'p', TEXT + 'h'):
            s += own_text(c)
        s += c.tail or ''
    return s


work = tempfile.mkdtemp()
try:
    with zipfile.ZipFile(os.path.join(work, 'lo_textbox.odt'), 'w') as z:
        z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.oasis.opendocument.text')
        z.writestr('content.xml', CONTENT, zipfile.ZIP_DEFLATED)
        z.writestr('META-INF/manifest.xml', MANIFEST, zipfile.ZIP_DEFLATED)
    profile = '-env:UserInstallation=file://' + work + '/profile'
    subprocess.run(['soffice', '--headless', profile, '--convert-to', 'docx', '--outdir', work + '/docx',
                    work + '/lo_textbox.odt'], check=True, capture_output=True)
    shutil.copy(work + '/docx/lo_textbox.docx', 'lo_textbox.docx')
    # The same boxes as LibreOffice writes them in a Word 97 file.
    subprocess.run(['soffice', '--headless', profile, '--convert-to', 'doc', '--outdir', work + '/doc',
                    'lo_textbox.docx'], check=True, capture_output=True)
    shutil.copy(work + '/doc/lo_textbox.doc', '../../native/doc/textbox.doc')
    subprocess.run(['soffice', '--headless', profile, '--convert-to', 'odt', '--outdir', work + '/back',
                    'lo_textbox.docx'], check=True, capture_output=True)
    root = ET.fromstring(zipfile.ZipFile(work + '/back/lo_textbox.odt').read('content.xml'))
    paras = [own_text(p) for p in root.iter() if p.tag in (TEXT + 'p', TEXT + 'h')]
    with open('lo_textbox.lo.txt', 'w', encoding='utf-8') as f:
        f.write('\n'.join(paras) + '\n')
finally:
    shutil.rmtree(work)
