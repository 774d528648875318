#!/usr/bin/env python3
"""check_web_page.py PAGE [TEXT]: how other programs read a page we wrote.

- xmllint --html reports no error (skipped when xmllint is absent);
- Python's html.parser reads it, and every img address names a file beside
  the page;
- with TEXT (a UTF-8 file of the document's own text), the words that
  html.parser and pandoc (when present) read agree with it: at least 95 % of
  the document's words are found, and at least 95 % of what they read is
  the document's (numbers and one-letter words aside, which pages add as list
  and note numbers).
Prints what is wrong and exits 1; exits 0 when all is well.
"""
import collections
import html.parser
import os
import re
import shutil
import subprocess
import sys
import urllib.parse

WORD = re.compile(r"\w+", re.UNICODE)


def words(text):
    # Letters only: superscript note numbers stuck to a word are left out.
    found = ("".join(c for c in w if c.isalpha()) for w in WORD.findall(text))
    return collections.Counter(w.lower() for w in found if len(w) >= 2)


def agreement(ours, theirs):
    common = sum((ours & theirs).values())
    recall = common / max(1, sum(ours.values()))
    precision = common / max(1, sum(theirs.values()))
    return recall, precision


class Reader(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.text = []
        self.images = []
        self.skip = 0

    def handle_starttag(self, tag, attrs):
        if tag in ("style", "script", "title"):
            self.skip += 1
        if tag == "img":
            self.images.append(dict(attrs).get("src", ""))
        if tag in ("p", "br", "td", "tr", "div", "hr"):
            self.text.append("\n")
        if tag in ("sup", "sub"):
            self.text.append(" ")

    def handle_endtag(self, tag):
        if tag in ("style", "script", "title") and self.skip:
            self.skip -= 1
        if tag in ("sup", "sub"):
            self.text.append(" ")

    def handle_data(self, data):
        if not self.skip:
            self.text.append(data)


def main():
    page = sys.argv[1]
    problems = []
    if shutil.which("xmllint"):
        r = subprocess.run(["xmllint", "--html", "--noout", page], capture_output=True, text=True)
        if r.returncode != 0 or r.stderr.strip():
            problems.append("xmllint: " + r.stderr.strip()[:2000])
    with open(page, "rb") as f:
        data = f.read().decode("utf-8")
    reader = Reader()
    reader.feed(data)
    reader.close()
    folder = os.path.dirname(os.path.abspath(page))
    for src in reader.images:
        if src.startswith("file://"):
            path = urllib.parse.unquote(src[7:])
        else:
            path = os.path.join(folder, urllib.parse.unquote(src))
        if not os.path.isfile(path):
            problems.append("img " + src + " names no file beside the page")
    if len(sys.argv) > 2:
        with open(sys.argv[2], "rb") as f:
            ours = words(f.read().decode("utf-8", "replace"))
        readers = {"html.parser": "".join(reader.text)}
        if shutil.which("pandoc"):
            r = subprocess.run(["pandoc", "-f", "html", "-t", "plain", "--wrap=none", page],
                               capture_output=True)
            if r.returncode != 0:
                problems.append("pandoc failed: " + r.stderr.decode("utf-8", "replace")[:500])
            readers["pandoc"] = r.stdout.decode("utf-8", "replace")
        for name, text in readers.items():
            recall, precision = agreement(ours, words(text))
            if recall < 0.95 or precision < 0.95:
                missing = list((ours - words(text)).items())[:10]
                extra = list((words(text) - ours).items())[:10]
                problems.append("%s: words found %.3f, words of ours %.3f; missing %s; extra %s"
                                % (name, recall, precision, missing, extra))
    for p in problems:
        print(page + ": " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
