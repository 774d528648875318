#!/usr/bin/env python3
"""Writes the compound-file fixtures of the native-format tests.

The files are built here from the format itself (512-byte sectors, FAT,
mini FAT and mini stream, directory), independent of the C++ writer, plus
damaged variants. Run from anywhere; output goes to tests/data/native/.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "data", "native")

SIG = bytes([0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1])
END, FREE, FATS = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD
NOSTREAM = 0xFFFFFFFF


def name_key(name):
    return (len(name), name.upper())


def build(streams, major=3):
    """streams: dict of "a/b/c" paths to bytes. Returns (bytes, layout)."""
    shift = 9 if major == 3 else 12
    ssz = 1 << shift
    nodes = [{"name": "Root Entry", "type": 5, "kids": [], "data": b""}]
    for path, data in streams.items():
        cur = 0
        parts = path.split("/")
        for i, part in enumerate(parts):
            last = i == len(parts) - 1
            found = None
            for k in nodes[cur]["kids"]:
                if nodes[k]["name"].upper() == part.upper():
                    found = k
            if found is None:
                nodes.append({"name": part, "type": 2 if last else 1, "kids": [], "data": b""})
                found = len(nodes) - 1
                nodes[cur]["kids"].append(found)
            if last:
                nodes[found]["data"] = data
            cur = found
    for n in nodes:
        n["left"] = n["right"] = n["child"] = NOSTREAM

    def tree(kids):
        if not kids:
            return NOSTREAM
        mid = len(kids) // 2
        node = nodes[kids[mid]]
        node["left"] = tree(kids[:mid])
        node["right"] = tree(kids[mid + 1:])
        return kids[mid]

    for n in nodes:
        kids = sorted(n["kids"], key=lambda k: name_key(nodes[k]["name"]))
        n["child"] = tree(kids)

    mini = bytearray()
    minifat = []
    for n in nodes[1:]:
        n["start"], n["size"] = 0, len(n["data"])
        if n["type"] != 2 or not n["data"] or len(n["data"]) >= 4096:
            continue
        n["start"] = len(minifat)
        count = (len(n["data"]) + 63) // 64
        for i in range(count):
            minifat.append(n["start"] + i + 1 if i + 1 < count else END)
        mini += n["data"] + bytes(count * 64 - len(n["data"]))

    fat = []
    sectors = {}

    def alloc(data):
        count = (len(data) + ssz - 1) // ssz
        if count == 0:
            return END
        first = len(fat)
        for i in range(count):
            fat.append(first + i + 1 if i + 1 < count else END)
        sectors[first] = data
        return first

    for n in nodes[1:]:
        if n["type"] == 2 and len(n["data"]) >= 4096:
            n["start"] = alloc(n["data"])
    nodes[0]["start"] = alloc(bytes(mini))
    nodes[0]["size"] = len(mini)
    mf = b"".join(struct.pack("<I", v) for v in minifat)
    minifat_start = alloc(mf) if mf else END
    dirbytes = bytearray()
    for n in nodes:
        name = n["name"].encode("utf-16-le")
        e = bytearray(128)
        e[0:len(name)] = name
        struct.pack_into("<HBB", e, 64, len(name) + 2, n["type"], 1)
        struct.pack_into("<III", e, 68, n["left"], n["right"], n["child"])
        struct.pack_into("<I", e, 116, n["start"] if n["type"] != 1 else 0)
        struct.pack_into("<Q", e, 120, n["size"] if n["type"] != 1 else 0)
        dirbytes += e
    while len(dirbytes) % ssz:
        e = bytearray(128)
        struct.pack_into("<III", e, 68, NOSTREAM, NOSTREAM, NOSTREAM)
        dirbytes += e
    dir_start = alloc(bytes(dirbytes))
    per = ssz // 4
    nfat = 1
    while (len(fat) + nfat + per - 1) // per > nfat:
        nfat += 1
    fat_start = len(fat)
    fat += [FATS] * nfat
    fat += [FREE] * (nfat * per - len(fat))
    assert nfat <= 109
    body = bytearray(ssz * (fat_start + nfat))
    for first, data in sectors.items():
        body[first * ssz:first * ssz + len(data)] = data
    for i, v in enumerate(fat):
        struct.pack_into("<I", body, fat_start * ssz + 4 * i, v)
    h = bytearray(512)
    h[0:8] = SIG
    struct.pack_into("<HHHHH", h, 24, 0x3E, major, 0xFFFE, shift, 6)
    struct.pack_into("<I", h, 40, len(dirbytes) // ssz if major == 4 else 0)
    struct.pack_into("<IIIIIIII", h, 44, nfat, dir_start, 0, 4096,
                     minifat_start, (len(mf) + ssz - 1) // ssz if mf else 0, END, 0)
    for i in range(109):
        struct.pack_into("<I", h, 76 + 4 * i, fat_start + i if i < nfat else FREE)
    header = bytes(h) + bytes(ssz - 512)
    layout = {"ssz": ssz, "fat_start": fat_start, "dir_start": dir_start, "nodes": nodes}
    return header + bytes(body), layout


def propset(fmtid, props):
    """props: list of (id, type, value) with types 2, 3, 30, 31, 64."""
    entries = [(1, 2, 1252)] + props
    body = bytearray()
    offs = []
    head = 8 + 8 * len(entries)
    for pid, vt, val in entries:
        offs.append(head + len(body))
        body += struct.pack("<HH", vt, 0)
        if vt == 2:
            body += struct.pack("<hH", val, 0)
        elif vt == 3:
            body += struct.pack("<i", val)
        elif vt == 64:
            body += struct.pack("<Q", val)
        elif vt == 30:
            b = val.encode("cp1252") + b"\0"
            body += struct.pack("<I", len(b)) + b
        elif vt == 31:
            b = (val + "\0").encode("utf-16-le")
            body += struct.pack("<I", len(val) + 1) + b
        while len(body) % 4:
            body += b"\0"
    sec = struct.pack("<II", head + len(body), len(entries))
    for (pid, _, _), off in zip(entries, offs):
        sec += struct.pack("<II", pid, off)
    sec += body
    hdr = struct.pack("<HHI", 0xFFFE, 0, 0x00020006) + bytes(16) + struct.pack("<I", 1) + fmtid + struct.pack("<I", 48)
    return hdr + sec


SUMMARY = bytes([0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10, 0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9])


def fib(wident, nfib):
    return (struct.pack("<HH", wident, nfib) + bytes(range(256)) * 6)[:1536]


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(os.path.join(OUT, "cfb"), exist_ok=True)
    big = bytes((i * 7) & 0xFF for i in range(10000))
    small = b"hello compound world"
    streams = {
        "Alpha": small,
        "Big": big,
        "Empty": b"",
        "Storage1/Inner": b"inner stream data" * 10,
        "Storage1/Deeper/Leaf": b"leaf",
        "\x05SummaryInformation": propset(SUMMARY, [(2, 30, "A title"), (4, 31, "Author \u00e9"),
                                                     (14, 3, 7), (13, 64, 0x01D0000000000000)]),
    }
    data, lay = build(streams)
    write("cfb/simple.cfb", data)
    data4, _ = build({"Alpha": small, "Big": big}, major=4)
    write("cfb/version4.cfb", data4)

    # Damaged variants of simple.cfb.
    write("cfb/truncated.cfb", data[:len(data) // 2])
    ssz = lay["ssz"]
    big_start = [n for n in lay["nodes"] if n["name"] == "Big"][0]["start"]
    cyc = bytearray(data)
    # The Big stream's second sector points back at its first.
    struct.pack_into("<I", cyc, ssz + lay["fat_start"] * ssz + 4 * (big_start + 1), big_start)
    write("cfb/cyclic_fat.cfb", bytes(cyc))
    past = bytearray(data)
    idx = [i for i, n in enumerate(lay["nodes"]) if n["name"] == "Big"][0]
    struct.pack_into("<I", past, ssz + lay["dir_start"] * ssz + 128 * idx + 116, 0x00FFFFF0)
    write("cfb/sector_past_end.cfb", bytes(past))
    loop = bytearray(data)
    struct.pack_into("<I", loop, ssz + lay["dir_start"] * ssz + 128 * idx + 68, idx)
    write("cfb/directory_loop.cfb", bytes(loop))
    hugefat = bytearray(data)
    struct.pack_into("<I", hugefat, 44, 0x7FFFFFFF)
    write("cfb/huge_fat_count.cfb", bytes(hugefat))

    # Word documents and a compound file without "WordDocument".
    write("word97.doc", build({"WordDocument": fib(0xA5EC, 193) + b"x" * 600, "1Table": b"t" * 100})[0])
    write("word6.doc", build({"WordDocument": fib(0xA5DC, 101) + b"y" * 600})[0])
    write("word_old_nfib.doc", build({"WordDocument": fib(0xA5DC, 100) + b"y" * 600})[0])
    write("spreadsheet.xls", build({"Workbook": b"w" * 5000})[0])


if __name__ == "__main__":
    main()
