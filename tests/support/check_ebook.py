#!/usr/bin/env python3
"""check_ebook.py BOOK [TEXT]: how other programs read an e-book we wrote.

- epubcheck finds no error or warning (skipped when epubcheck is absent);
- with TEXT (a UTF-8 file of the document's own text), pandoc (when present)
  reads the book's text and notes: at least 95 % of the document's words are
  found, and at least 95 % of what pandoc reads is the document's.
Prints what is wrong and exits 1; exits 0 when all is well.
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_web_page import agreement, words  # noqa: E402


def main():
    book = sys.argv[1]
    problems = []
    checker = shutil.which("epubcheck")
    if checker:
        # Debian's epubcheck is the jar itself, started through binfmt where that is set up.
        command = ["epubcheck"]
        if os.path.realpath(checker).endswith(".jar"):
            command = ["java", "-jar", os.path.realpath(checker)]
        r = subprocess.run(command + [book], capture_output=True, text=True)
        report = (r.stdout + r.stderr).strip()
        if r.returncode != 0 or "WARNING" in report or "ERROR" in report:
            problems.append("epubcheck: " + report[-3000:])
    if len(sys.argv) > 2 and shutil.which("pandoc"):
        with open(sys.argv[2], "rb") as f:
            ours = words(f.read().decode("utf-8", "replace"))
        r = subprocess.run(["pandoc", "-f", "epub", "-t", "plain", "--wrap=none", book], capture_output=True)
        if r.returncode != 0:
            problems.append("pandoc failed: " + r.stderr.decode("utf-8", "replace")[:500])
        theirs = words(r.stdout.decode("utf-8", "replace"))
        recall, precision = agreement(ours, theirs)
        if recall < 0.95 or precision < 0.95:
            problems.append("pandoc: words found %.3f, words of ours %.3f; missing %s; extra %s"
                            % (recall, precision, list((ours - theirs).items())[:10],
                               list((theirs - ours).items())[:10]))
    for p in problems:
        print(book + ": " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
