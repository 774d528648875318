#!/usr/bin/env python3
"""Time from starting zrv until the first page of a 500-page RTF shows.

usage: scripts/time_first_page.py PATH/TO/zrv [runs] [--trace]

Starts its own Xvfb display, writes the document into a private folder,
starts the program on it several times and polls screenshots (xwd) until
text pixels appear in the program's window. Prints each run and the best
and median times in milliseconds. Measure a release build.

The program is started with ZRV_STARTUP_TRACE, so it reports its own
start-up steps; each run also prints when the program painted the first
page and the processor time it had used by then (on a busy machine the
processor time is the steadier figure). --trace prints every step.
"""
import os, shutil, struct, subprocess, sys, tempfile, time


def free_display():
    for n in range(150, 250):
        if not os.path.exists(f"/tmp/.X{n}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{n}"):
            return n
    raise SystemExit("no free display number")


def write_document(path, pages=500):
    words = ["lorem", "ipsum", "dolor", "sit", "amet,", "consectetur", "adipiscing", "elit."]
    parts = ["{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 "]
    for p in range(pages):
        for q in range(8):
            text = " ".join(words[(p + q + i) % 8] for i in range(30))
            parts.append("\\pard {\\b " + text[:20] + "}" + text[20:] + "\\par ")
        if p + 1 < pages:
            parts.append("\\page ")
    parts.append("}")
    with open(path, "w") as f:
        f.write("".join(parts))


def dark_pixels(data):
    f = struct.unpack(">25I", data[:100])
    header, width, height, bpp, bpl, ncolors = f[0], f[4], f[5], f[11] // 8, f[12], f[19]
    start = header + ncolors * 12
    dark = 0
    # A coarse grid keeps each look short, so polling adds little delay.
    for y in range(80, height - 40, 4):
        row = start + y * bpl
        for x in range(40, width - 40, 4):
            p = row + x * bpp
            if data[p] + data[p + 1] + data[p + 2] < 200:
                dark += 1
    return dark


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    args = [a for a in sys.argv[1:] if a != "--trace"]
    show_trace = "--trace" in sys.argv
    program = os.path.abspath(args[0])
    runs = int(args[1]) if len(args) > 1 else 5
    for tool in ("Xvfb", "xwd"):
        if not shutil.which(tool):
            raise SystemExit(f"{tool} is not installed")
    home = tempfile.mkdtemp(prefix="zrv-timing-")
    doc = os.path.join(home, "long.rtf")
    write_document(doc)
    n = free_display()
    env = dict(os.environ, DISPLAY=f":{n}", HOME=home, XDG_CONFIG_HOME=home + "/config",
               XDG_DATA_HOME=home + "/data", XDG_RUNTIME_DIR=home, QT_QPA_PLATFORM="xcb")
    server = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "800x600x24", "-wr", "-nolisten", "tcp"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                break
            time.sleep(0.03)
        baseline = dark_pixels(subprocess.run(["xwd", "-root", "-silent"], env=env, capture_output=True).stdout)
        times = []
        for r in range(runs):
            # A fresh settings folder each time: every run is a first start.
            shutil.rmtree(home + "/config", ignore_errors=True)
            trace_path = os.path.join(home, "trace.txt")
            start = time.monotonic()
            with open(trace_path, "w") as trace_file:
                proc = subprocess.Popen([program, doc], env=dict(env, ZRV_STARTUP_TRACE=repr(start)),
                                        stdout=subprocess.DEVNULL, stderr=trace_file)
            elapsed = None
            while time.monotonic() - start < 10:
                shot = subprocess.run(["xwd", "-root", "-silent"], env=env, capture_output=True).stdout
                if len(shot) > 100 and dark_pixels(shot) > baseline + 150:
                    elapsed = (time.monotonic() - start) * 1000
                    break
            proc.kill()
            proc.wait()
            if elapsed is None:
                raise SystemExit("the first page never showed")
            times.append(elapsed)
            painted = ""
            with open(trace_path) as f:
                steps = [line.split(None, 3)[1:] for line in f if line.startswith("zrv-trace ")]
            for wall, cpu, step in steps:
                if show_trace:
                    print(f"  {float(wall):7.1f} ms  cpu {float(cpu):6.1f} ms  {step.strip()}")
                if step.strip() == "first page painted" and not painted:
                    painted = f" (painted at {float(wall):.0f} ms, {float(cpu):.0f} ms of processor time)"
            print(f"run {r + 1}: {elapsed:.0f} ms{painted}")
        times.sort()
        print(f"best {times[0]:.0f} ms, median {times[len(times) // 2]:.0f} ms")
    finally:
        server.kill()
        server.wait()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
