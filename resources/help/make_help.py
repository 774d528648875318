#!/usr/bin/env python3
"""Writes the program's help pages into a folder, one file per page.

Usage: make_help.py <pages.txt> <HOTKEYTABLE.txt> <COMMANDHINTS.txt> <out dir>

pages.txt holds the pages: a line "== <file> | <title>" starts a page, the
lines after it are its HTML body. The hot-key pages (hotkeys.htm,
hotkeys_edit.htm, hotkeys_cursor.htm) are made from the default key table
and the command names.
"""
import html
import os
import sys

STYLE = ("body{font-family:sans-serif;max-width:46em;margin:1.5em auto;padding:0 1em;line-height:1.45}"
         "h1{font-size:1.5em}h2{font-size:1.15em;margin-top:1.4em}"
         "table{border-collapse:collapse}td,th{border-bottom:1px solid #ccc;padding:.2em .8em;text-align:left}"
         ".note{background:#fff6d8;padding:.4em .8em;border-left:3px solid #d8b000}"
         "kbd{font-family:monospace;background:#eee;padding:0 .25em;border-radius:3px}")


def page(title, body):
    return ("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
            f"<title>{html.escape(title)} - Scrivora Help</title><style>{STYLE}</style></head>\n"
            f"<body>\n<p><a href=\"index.htm\">Contents</a> | <a href=\"hotkeys.htm\">Hot keys</a></p>\n"
            f"<h1>{html.escape(title)}</h1>\n{body}\n</body></html>\n")


def read_pages(path):
    pages = []
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        if line.startswith("#"):
            continue
        if line.startswith("== "):
            name, _, title = line[3:].partition("|")
            pages.append([name.strip(), title.strip(), []])
        elif pages:
            pages[-1][2].append(line)
    return pages


def read_keys(table, hints):
    names = {}
    for line in open(hints, encoding="utf-8"):
        if line.startswith("#"):
            continue
        parts = line.rstrip("\n").split("\t")
        if len(parts) >= 3 and parts[2]:
            names[int(parts[0])] = parts[2]
    keys = []
    for line in open(table, encoding="utf-8"):
        if line.startswith("#") or not line.strip():
            continue
        cid, key = line.rstrip("\n").split("\t", 1)
        cid = int(cid)
        if cid and cid in names:
            keys.append((cid, key, names[cid]))
    return keys


GROUPS = [("Files", 100, 2999), ("Editing", 3000, 5999), ("View", 6000, 8999), ("Paragraphs", 9000, 11999),
          ("Fonts", 12000, 14999), ("Objects", 15000, 17999), ("Windows", 90000, 92999), ("Help", 100000, 102999)]
# Moving around and selecting, of the editing commands.
CURSOR = set(range(3720, 3830)) | set(range(4220, 4560))


def key_table(keys):
    rows = "".join(f"<tr><td><kbd>{html.escape(k)}</kbd></td><td>{html.escape(n)}</td></tr>\n" for _, k, n in keys)
    return f"<table><tr><th>Key</th><th>Command</th></tr>\n{rows}</table>"


def hotkey_pages(keys):
    body = ["<p>The keys below are the defaults; Customize Hot Keys changes them, and menus always show the "
            "keys in force. A key written with a comma is a chord: press the first key, release it, then "
            "press the second.</p>"]
    for title, lo, hi in GROUPS:
        group = [k for k in keys if lo <= k[0] <= hi]
        if group:
            body.append(f"<h2>{title}</h2>\n{key_table(group)}")
    body.append('<p>See also <a href="hotkeys_edit.htm">editing keys</a> and '
                '<a href="hotkeys_cursor.htm">keys that move the cursor and select</a>.</p>')
    edit = [k for k in keys if 3000 <= k[0] <= 5999 and k[0] not in CURSOR]
    cursor = [k for k in keys if k[0] in CURSOR]
    return {
        "hotkeys.htm": page("Hot keys", "\n".join(body)),
        "hotkeys_edit.htm": page("Editing hot keys", "<p>Keys that insert, delete, copy and change text.</p>\n"
                                 + key_table(edit)),
        "hotkeys_cursor.htm": page("Moving and selecting with the keyboard",
                                   "<p>The arrow keys, Home, End, Page Up and Page Down move the cursor; with Shift "
                                   "held they extend the selection, with Ctrl they move by words and paragraphs. "
                                   "These commands move and select as well:</p>\n" + key_table(cursor)),
    }


def main():
    pages_txt, table, hints, out = sys.argv[1:5]
    os.makedirs(out, exist_ok=True)
    files = {name: page(title, "\n".join(body)) for name, title, body in read_pages(pages_txt)}
    files.update(hotkey_pages(read_keys(table, hints)))
    for name, text in files.items():
        with open(os.path.join(out, name), "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
