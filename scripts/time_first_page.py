#!/usr/bin/env python3
"""Time from starting zrv until the first page of a 500-page RTF shows.

usage: scripts/time_first_page.py PATH/TO/zrv [PATH/TO/other-zrv ...] [runs] [--trace]

Starts its own Xvfb display, writes the document into a private folder,
starts the program on it several times and polls screenshots (xwd) until
text pixels appear in the program's window. Prints each run and the best
and median times in milliseconds. Measure a release build.

Given several programs (say, builds before and after a change), the runs
alternate between them, so that a change in the machine's load falls on
each alike, and each program gets its own summary.

The program is started with ZRV_STARTUP_TRACE, so it reports its own
start-up steps; each run also prints when the program sent the frame with
the first page to the display ("first page shown") and the processor time
it had used by then (on a busy machine the processor time is the steadier
figure). --trace prints every step.
"""
import os, shutil, struct, subprocess, sys, tempfile, time


def start_display():
    """Starts Xvfb on a display number it chooses itself; returns (process, number)."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-noreset", "-screen", "0", "800x600x24", "-wr",
                               "-nolisten", "tcp"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    # Xvfb writes the number once it accepts connections; a server that
    # cannot start closes the pipe without one.
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip().isdigit():
        server.kill()
        server.wait()
        raise SystemExit("Xvfb did not start")
    return server, int(number)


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


def median(values):
    ordered = sorted(values)
    return ordered[len(ordered) // 2]


def time_one(program, doc, env, home, baseline, show_trace):
    """One first start; returns (wall ms until text shows, ms and processor ms when the program sent it)."""
    # A fresh settings folder each time: every run is a first start.
    shutil.rmtree(home + "/config", ignore_errors=True)
    trace_path = os.path.join(home, "trace.txt")
    start = time.monotonic()
    # posix_spawn starts the program without first copying this process, whose
    # processor time would otherwise count as the program's.
    pid = os.posix_spawn(program, [program, doc], dict(env, ZRV_STARTUP_TRACE=repr(start)),
                         file_actions=[(os.POSIX_SPAWN_OPEN, 1, "/dev/null", os.O_WRONLY, 0),
                                       (os.POSIX_SPAWN_OPEN, 2, trace_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC,
                                        0o644)])
    elapsed = None
    while time.monotonic() - start < 10:
        shot = subprocess.run(["xwd", "-root", "-silent"], env=env, capture_output=True).stdout
        if len(shot) > 100 and dark_pixels(shot) > baseline + 150:
            elapsed = (time.monotonic() - start) * 1000
            break
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    if elapsed is None:
        raise SystemExit(f"{program}: the first page never showed")
    shown = painted = None
    with open(trace_path) as f:
        steps = [line.split(None, 3)[1:] for line in f if line.startswith("zrv-trace ")]
    for wall, cpu, step in steps:
        if show_trace:
            print(f"  {float(wall):7.1f} ms  cpu {float(cpu):6.1f} ms  {step.strip()}")
        if step.strip() == "first page shown" and shown is None:
            shown = (float(wall), float(cpu))
        # Builds that do not mark the frame yet: their painted page instead.
        if step.strip() == "first page painted" and painted is None:
            painted = (float(wall), float(cpu))
    return elapsed, shown or painted


def main():
    args = [a for a in sys.argv[1:] if a != "--trace"]
    show_trace = "--trace" in sys.argv
    programs = [os.path.abspath(a) for a in args if not a.isdigit()]
    counts = [int(a) for a in args if a.isdigit()]
    if not programs:
        raise SystemExit(__doc__)
    runs = counts[0] if counts else 5
    for tool in ("Xvfb", "xwd"):
        if not shutil.which(tool):
            raise SystemExit(f"{tool} is not installed")
    home = tempfile.mkdtemp(prefix="zrv-timing-")
    doc = os.path.join(home, "long.rtf")
    write_document(doc)
    server, n = start_display()
    env = dict(os.environ, DISPLAY=f":{n}", HOME=home, XDG_CONFIG_HOME=home + "/config",
               XDG_DATA_HOME=home + "/data", XDG_RUNTIME_DIR=home, QT_QPA_PLATFORM="xcb")
    results = {p: [] for p in programs}
    try:
        baseline = dark_pixels(subprocess.run(["xwd", "-root", "-silent"], env=env, capture_output=True).stdout)
        for r in range(runs):
            for program in programs:
                elapsed, shown = time_one(program, doc, env, home, baseline, show_trace)
                results[program].append((elapsed, shown))
                note = f" (sent at {shown[0]:.0f} ms, {shown[1]:.0f} ms of processor time)" if shown else ""
                label = f"{program}: " if len(programs) > 1 else ""
                print(f"{label}run {r + 1}: {elapsed:.0f} ms{note}")
        for program in programs:
            times = [e for e, _ in results[program]]
            cpus = [p[1] for _, p in results[program] if p]
            label = f"{program}: " if len(programs) > 1 else ""
            line = f"{label}best {min(times):.0f} ms, median {median(times):.0f} ms"
            if cpus:
                line += f"; processor time when sent: least {min(cpus):.0f} ms, median {median(cpus):.0f} ms"
            print(line)
        with open("/proc/loadavg") as f:
            print("load average:", " ".join(f.read().split()[:3]))
    finally:
        server.kill()
        server.wait()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
