#!/usr/bin/env python3
"""Writes rich.fodt (a flat OpenDocument source) and pandoc.md, lets pandoc
turn the latter into a DOCX file, LibreOffice turn both into rich.odt and
pandoc.odt and give its own plain text of them (rich.txt, pandoc.txt).
Run from this folder; needs soffice and pandoc."""
import base64
import os
import struct
import subprocess
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(width, height, rgb):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


PICTURE = base64.b64encode(png(16, 8, (200, 30, 30))).decode()

FODT = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:dc="http://purl.org/dc/elements/1.1/"
 xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:meta>
  <dc:title>Rich sample</dc:title>
  <dc:subject>Reader fixture</dc:subject>
  <meta:initial-creator>Ada Author</meta:initial-creator>
  <meta:keyword>odt</meta:keyword>
  <meta:keyword>fixture</meta:keyword>
  <meta:creation-date>2024-05-17T10:30:00</meta:creation-date>
 </office:meta>
 <office:font-face-decls>
  <style:font-face style:name="Liberation Serif" svg:font-family="'Liberation Serif'"/>
  <style:font-face style:name="Liberation Sans" svg:font-family="'Liberation Sans', Arial"/>
 </office:font-face-decls>
 <office:styles>
  <style:default-style style:family="paragraph">
   <style:paragraph-properties style:tab-stop-distance="1.25cm"/>
   <style:text-properties style:font-name="Liberation Serif" fo:font-size="12pt" fo:language="en" fo:country="GB"/>
  </style:default-style>
  <style:style style:name="Standard" style:family="paragraph"/>
  <style:style style:name="Text_20_body" style:display-name="Text body" style:family="paragraph" style:parent-style-name="Standard">
   <style:paragraph-properties fo:margin-bottom="0.25cm" fo:line-height="115%"/>
  </style:style>
  <style:style style:name="Heading" style:family="paragraph" style:parent-style-name="Standard" style:next-style-name="Text_20_body">
   <style:paragraph-properties fo:margin-top="0.42cm" fo:margin-bottom="0.21cm" fo:keep-with-next="always"/>
   <style:text-properties style:font-name="Liberation Sans" fo:font-size="14pt"/>
  </style:style>
  <style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph" style:parent-style-name="Heading" style:default-outline-level="1">
   <style:text-properties fo:font-size="130%" fo:font-weight="bold"/>
  </style:style>
  <style:style style:name="Heading_20_2" style:display-name="Heading 2" style:family="paragraph" style:parent-style-name="Heading" style:default-outline-level="2">
   <style:text-properties fo:font-size="115%" fo:font-weight="bold"/>
  </style:style>
  <style:style style:name="Emphasis" style:family="text">
   <style:text-properties fo:font-style="italic"/>
  </style:style>
  <text:outline-style style:name="Outline">
   <text:outline-level-style text:level="1" style:num-format="1" style:num-suffix=".">
    <style:list-level-properties text:list-level-position-and-space-mode="label-alignment">
     <style:list-level-label-alignment text:label-followed-by="listtab" fo:text-indent="-0.76cm" fo:margin-left="0.76cm"/>
    </style:list-level-properties>
   </text:outline-level-style>
   <text:outline-level-style text:level="2" style:num-format="1" text:display-levels="2" style:num-suffix=".">
    <style:list-level-properties text:list-level-position-and-space-mode="label-alignment">
     <style:list-level-label-alignment text:label-followed-by="listtab" fo:text-indent="-1.02cm" fo:margin-left="1.02cm"/>
    </style:list-level-properties>
   </text:outline-level-style>
  </text:outline-style>
  <text:notes-configuration text:note-class="footnote" style:num-format="1" text:start-value="0" text:footnotes-position="page" text:start-numbering-at="document"/>
  <text:notes-configuration text:note-class="endnote" style:num-format="i" text:start-value="0"/>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="P1" style:family="paragraph" style:parent-style-name="Text_20_body" style:master-page-name="Standard"/>
  <style:style style:name="P2" style:family="paragraph" style:parent-style-name="Text_20_body">
   <style:paragraph-properties fo:text-align="justify"/>
  </style:style>
  <style:style style:name="P3" style:family="paragraph" style:parent-style-name="Text_20_body" style:master-page-name="Landscape">
   <style:paragraph-properties fo:break-before="page"/>
  </style:style>
  <style:style style:name="T1" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
  <style:style style:name="T2" style:family="text"><style:text-properties fo:color="#c9211e" style:text-underline-style="solid" style:text-underline-width="auto" style:text-underline-color="font-color"/></style:style>
  <style:style style:name="Sect1" style:family="section">
   <style:section-properties text:dont-balance-text-columns="false">
    <style:columns fo:column-count="2" fo:column-gap="0.5cm">
     <style:column-sep style:style="solid" style:width="0.02cm" style:color="#000000" style:height="100%"/>
     <style:column style:rel-width="4818*" fo:start-indent="0cm" fo:end-indent="0.25cm"/>
     <style:column style:rel-width="4820*" fo:start-indent="0.25cm" fo:end-indent="0cm"/>
    </style:columns>
   </style:section-properties>
  </style:style>
  <style:style style:name="fr1" style:family="graphic"/>
  <text:list-style style:name="L1">
   <text:list-level-style-number text:level="1" style:num-suffix="." style:num-format="1">
    <style:list-level-properties text:list-level-position-and-space-mode="label-alignment">
     <style:list-level-label-alignment text:label-followed-by="listtab" fo:text-indent="-0.635cm" fo:margin-left="1.27cm"/>
    </style:list-level-properties>
   </text:list-level-style-number>
   <text:list-level-style-number text:level="2" style:num-suffix=")" style:num-format="a">
    <style:list-level-properties text:list-level-position-and-space-mode="label-alignment">
     <style:list-level-label-alignment text:label-followed-by="listtab" fo:text-indent="-0.635cm" fo:margin-left="1.905cm"/>
    </style:list-level-properties>
   </text:list-level-style-number>
  </text:list-style>
  <text:list-style style:name="L2">
   <text:list-level-style-bullet text:level="1" text:bullet-char="•">
    <style:list-level-properties text:list-level-position-and-space-mode="label-alignment">
     <style:list-level-label-alignment text:label-followed-by="listtab" fo:text-indent="-0.635cm" fo:margin-left="1.27cm"/>
    </style:list-level-properties>
   </text:list-level-style-bullet>
   <text:list-level-style-bullet text:level="2" text:bullet-char="◦">
    <style:list-level-properties text:list-level-position-and-space-mode="label-alignment">
     <style:list-level-label-alignment text:label-followed-by="listtab" fo:text-indent="-0.635cm" fo:margin-left="1.905cm"/>
    </style:list-level-properties>
   </text:list-level-style-bullet>
  </text:list-style>
  <style:page-layout style:name="pm1">
   <style:page-layout-properties fo:page-width="21.001cm" fo:page-height="29.7cm" style:print-orientation="portrait" fo:margin-top="2cm" fo:margin-bottom="1.5cm" fo:margin-left="2cm" fo:margin-right="2cm" style:num-format="1"/>
   <style:header-style><style:header-footer-properties fo:min-height="0.6cm" fo:margin-bottom="0.5cm"/></style:header-style>
   <style:footer-style><style:header-footer-properties fo:min-height="0.6cm" fo:margin-top="0.5cm"/></style:footer-style>
  </style:page-layout>
  <style:page-layout style:name="pm2">
   <style:page-layout-properties fo:page-width="29.7cm" fo:page-height="21.001cm" style:print-orientation="landscape" fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2cm" fo:margin-right="2cm" style:num-format="i"/>
   <style:header-style><style:header-footer-properties fo:min-height="0cm" fo:margin-bottom="0.3cm"/></style:header-style>
   <style:footer-style/>
  </style:page-layout>
  <number:date-style style:name="N37">
   <number:day number:style="long"/><number:text>.</number:text><number:month number:style="long"/><number:text>.</number:text><number:year number:style="long"/>
  </number:date-style>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="pm1">
   <style:header><text:p text:style-name="Standard">Rich sample header</text:p></style:header>
   <style:header-left><text:p text:style-name="Standard">Left page header</text:p></style:header-left>
   <style:footer><text:p text:style-name="Standard">Page <text:page-number text:select-page="current">1</text:page-number> of <text:page-count>3</text:page-count></text:p></style:footer>
  </style:master-page>
  <style:master-page style:name="Landscape" style:page-layout-name="pm2">
   <style:header><text:p text:style-name="Standard">Landscape header</text:p></style:header>
  </style:master-page>
 </office:master-styles>
 <office:body>
  <office:text>
   <text:table-of-content text:name="Table of Contents1">
    <text:table-of-content-source text:outline-level="3">
     <text:index-title-template>Contents</text:index-title-template>
    </text:table-of-content-source>
    <text:index-body>
     <text:index-title text:name="Table of Contents1_Head"><text:p text:style-name="Standard">Contents</text:p></text:index-title>
     <text:p text:style-name="Standard"><text:a xlink:type="simple" xlink:href="#1.Introduction|outline">1. Introduction<text:tab/>1</text:a></text:p>
     <text:p text:style-name="Standard"><text:a xlink:type="simple" xlink:href="#1.1.Details|outline">1.1. Details<text:tab/>1</text:a></text:p>
    </text:index-body>
   </text:table-of-content>
   <text:h text:style-name="Heading_20_1" text:outline-level="1">Introduction</text:h>
   <text:p text:style-name="P1">This document has <text:span text:style-name="T1">bold words</text:span>, <text:span text:style-name="Emphasis">emphasis</text:span> and <text:span text:style-name="T2">red underlined</text:span> text.<text:s text:c="3"/>Three spaces before this.<text:tab/>After a tab.<text:bookmark-start text:name="mark1"/>Marked<text:bookmark-end text:name="mark1"/> words.</text:p>
   <text:p text:style-name="P2">A footnote follows here<text:note text:id="ftn1" text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p text:style-name="Standard">The footnote text.</text:p></text:note-body></text:note> and an endnote here<text:note text:id="edn1" text:note-class="endnote"><text:note-citation>i</text:note-citation><text:note-body><text:p text:style-name="Standard">The endnote text.</text:p></text:note-body></text:note>.<text:line-break/>After a line break, see <text:a xlink:type="simple" xlink:href="https://example.org/page#part">the link</text:a>.</text:p>
   <text:h text:style-name="Heading_20_2" text:outline-level="2">Details</text:h>
   <text:list text:style-name="L1">
    <text:list-item><text:p text:style-name="Text_20_body">First numbered item</text:p>
     <text:list>
      <text:list-item><text:p text:style-name="Text_20_body">Nested letter item</text:p></text:list-item>
      <text:list-item><text:p text:style-name="Text_20_body">Second nested item</text:p></text:list-item>
     </text:list>
    </text:list-item>
    <text:list-item><text:p text:style-name="Text_20_body">Second numbered item</text:p><text:p text:style-name="Text_20_body">Its second paragraph</text:p></text:list-item>
   </text:list>
   <text:list text:style-name="L2">
    <text:list-item><text:p text:style-name="Text_20_body">A bullet point</text:p>
     <text:list><text:list-item><text:p text:style-name="Text_20_body">An inner bullet</text:p></text:list-item></text:list>
    </text:list-item>
   </text:list>
   <table:table table:name="Table1">
    <table:table-column table:number-columns-repeated="3"/>
    <table:table-row>
     <table:table-cell table:number-columns-spanned="2" office:value-type="string"><text:p text:style-name="Standard">Merged across two</text:p></table:table-cell>
     <table:covered-table-cell/>
     <table:table-cell office:value-type="string"><text:p text:style-name="Standard">Top right</text:p></table:table-cell>
    </table:table-row>
    <table:table-row>
     <table:table-cell table:number-rows-spanned="2" office:value-type="string"><text:p text:style-name="Standard">Merged down</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p text:style-name="Standard">Middle</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p text:style-name="Standard">Right</text:p></table:table-cell>
    </table:table-row>
    <table:table-row>
     <table:covered-table-cell/>
     <table:table-cell office:value-type="string"><text:p text:style-name="Standard">Bottom middle</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p text:style-name="Standard">Bottom right</text:p></table:table-cell>
    </table:table-row>
   </table:table>
   <text:section text:style-name="Sect1" text:name="Columns">
    <text:p text:style-name="Text_20_body">The first paragraph set in two columns runs on long enough to fill a line or two of the column it stands in.</text:p>
    <text:p text:style-name="Text_20_body">The second paragraph of the section.</text:p>
   </text:section>
   <text:p text:style-name="Text_20_body">A picture frame: <draw:frame draw:style-name="fr1" draw:name="Image1" text:anchor-type="as-char" svg:width="1.6cm" svg:height="0.8cm" draw:z-index="0"><draw:image><office:binary-data>@PICTURE@</office:binary-data></draw:image></draw:frame> inline, and a captioned frame:</text:p>
   <text:p text:style-name="Text_20_body"><draw:frame draw:style-name="fr1" draw:name="Frame1" text:anchor-type="paragraph" svg:width="6cm" draw:z-index="1"><draw:text-box fo:min-height="1cm"><text:p text:style-name="Standard">Caption inside the frame</text:p><text:p text:style-name="Standard">Second frame line</text:p></draw:text-box></draw:frame>Text beside the frame.</text:p>
   <text:p text:style-name="Text_20_body">Today is <text:date style:data-style-name="N37" text:date-value="2024-05-17">17.05.2024</text:date>, on page <text:page-number text:select-page="current">1</text:page-number>.</text:p>
   <text:p text:style-name="P3">A landscape page with its own header.</text:p>
   <text:p text:style-name="Text_20_body">Last words.</text:p>
  </office:text>
 </office:body>
</office:document>
""".replace("@PICTURE@", PICTURE)


MARKDOWN = """---
title: Converted notes
author: Pat Writer
---

# Overview

Plain paragraph with *emphasis*, **strong text** and `code`.[^1] A second
sentence follows it, and [a link](https://example.org/) too.

## Lists

1. First step
   - a bullet inside
   - another bullet
2. Second step

    Continued paragraph of the second step.

3. Third step

## Table

| Name  | Count | Note         |
|-------|------:|--------------|
| Apple |     3 | red          |
| Pear  |    12 | green, ripe  |

> A quoted paragraph stands apart.

[^1]: The footnote made by pandoc.
"""


def main():
    source = os.path.join(HERE, "rich.fodt")
    with open(source, "w", encoding="utf-8") as f:
        f.write(FODT)
    markdown = os.path.join(HERE, "pandoc.md")
    with open(markdown, "w", encoding="utf-8") as f:
        f.write(MARKDOWN)
    with tempfile.TemporaryDirectory() as profile:
        docx = os.path.join(profile, "pandoc.docx")
        subprocess.run(["pandoc", markdown, "-o", docx], check=True)
        env = ["-env:UserInstallation=file://" + profile]
        subprocess.run(["soffice", "--headless"] + env + ["--convert-to", "odt", "--outdir", HERE, source, docx],
                       check=True, capture_output=True)
        subprocess.run(["soffice", "--headless"] + env + ["--convert-to", "txt:Text (encoded):UTF8", "--outdir", HERE,
                        os.path.join(HERE, "rich.odt"), os.path.join(HERE, "pandoc.odt")], check=True,
                       capture_output=True)


if __name__ == "__main__":
    main()
