#!/usr/bin/env python3
"""Writes the ZIP fixtures of the markup tests. Run from this folder."""
import io
import os
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
STAMP = (2024, 5, 17, 10, 30, 0)


class NoSeek(io.RawIOBase):
    """A stream without seeking, so zipfile writes data descriptors the way
    office suites do."""

    def __init__(self, f):
        self.f = f

    def writable(self):
        return True

    def write(self, b):
        return self.f.write(b)

    def flush(self):
        self.f.flush()


def entry(name, method):
    zi = zipfile.ZipInfo(name, STAMP)
    zi.compress_type = method
    zi.external_attr = 0o644 << 16
    return zi


def write_python_mix():
    with zipfile.ZipFile(os.path.join(HERE, "python_mix.zip"), "w") as z:
        z.writestr(entry("stored.txt", zipfile.ZIP_STORED), b"stored bytes\n")
        z.writestr(entry("deflated.txt", zipfile.ZIP_DEFLATED), b"hello deflate " * 500)
        z.writestr(entry("folder/", zipfile.ZIP_STORED), b"")
        z.writestr(entry("folder/empty.txt", zipfile.ZIP_STORED), b"")
        z.writestr(entry("folder/ünïcödé.xml", zipfile.ZIP_DEFLATED), "<a>ü</a>".encode())
        z.writestr(entry("日本/文書.txt", zipfile.ZIP_STORED), "日本語".encode())
        z.writestr(entry("emoji_\U0001F600.txt", zipfile.ZIP_DEFLATED), b"smile")


def write_method12():
    with zipfile.ZipFile(os.path.join(HERE, "method12.zip"), "w") as z:
        z.writestr(entry("one.txt", zipfile.ZIP_STORED), b"one")
        z.writestr(entry("two.txt", zipfile.ZIP_DEFLATED), b"two two two")
        z.writestr(entry("three.txt", zipfile.ZIP_BZIP2), b"three")
        z.writestr(entry("four.txt", zipfile.ZIP_STORED), b"four")


def write_unsafe():
    with zipfile.ZipFile(os.path.join(HERE, "unsafe_names.zip"), "w") as z:
        for name in ["../x.xml", "C:/x.xml", "/abs.xml", "a/../../b.xml", "a\\..\\..\\c.xml",
                     "./d.xml", "e//f.xml", "ok/fine.xml"]:
            zi = entry("placeholder", zipfile.ZIP_STORED)
            zi.filename = name  # zipfile would otherwise normalise it
            z.writestr(zi, b"data of " + name.encode())


def write_package(folder, archive, first=None):
    src = os.path.join(HERE, folder)
    names = []
    for root, _, files in os.walk(src):
        for f in files:
            names.append(os.path.relpath(os.path.join(root, f), src).replace(os.sep, "/"))
    names.sort()
    if first:
        names.remove(first)
        names.insert(0, first)
    with open(os.path.join(HERE, archive), "wb") as raw:
        with zipfile.ZipFile(NoSeek(raw), "w") as z:
            for n in names:
                with open(os.path.join(src, n), "rb") as f:
                    data = f.read()
                method = zipfile.ZIP_STORED if n == "mimetype" else zipfile.ZIP_DEFLATED
                z.writestr(entry(n, method), data)


if __name__ == "__main__":
    write_python_mix()
    write_method12()
    write_unsafe()
    write_package("odt_parts", "sample.odt", first="mimetype")
    write_package("docx_parts", "sample.docx")

# lo_converted.docx and lo_converted.odt were made once by an office suite
# from sample.odt and sample.docx (not rewritten here); their .list files
# and lo_content.xml were taken from them with this module's zipfile.
