"""What Fernshade costs, measured under Wine beside the reference program.

Run by scripts/bench.sh inside its X session (DISPLAY, WINEPREFIX set, a Wine server kept
running). Each program runs alone on a fresh Wine server, in the same prefix:

  fernshade-sim.exe   in a simulated world with one radio and the chosen phone on the desk,
                      a pass every second, the lock after 5 s of absence;
  bench_reference.exe with the system libraries that fernshade-sim.exe imports.

For each, in state ACTIVE (phone present) and LOCKED (phone gone, cover up; for the reference
its topmost window re-asserted every 100 ms), over the given seconds: CPU time of the program's
process and of the Wine server as % of one core, private dirty memory, resident memory; and the
times from start to the tray icon, from the phone leaving to the cover visible, and from the phone
returning to the cover gone. Then the time from the phone leaving to the cover visible again,
each from a fresh start: with the user's own picture on the cover (a JPEG of about 60 MB, made
once in the state folder), with a lock command line whose shell hangs 10 s (the simulated
world's `shell wait`), and with both. Prints a table, the targets, and one line per figure:
`name value reference ratio` ("-" where a figure has no reference).
"""

import argparse
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time

PHONE = "device 00:1A:7D:DA:71:13 0x5A020C Bench phone"
PHONE_FILE = "\r\n00:1A:7D:DA:71:13,PHONE,Bench phone\r\n"
COVER_CLASS = "Fernshade.cover"
REFERENCE_CLASS = "FernshadeBench.Reference"
LOCK_MESSAGE = 0x8002    # WM_APP + 2 in reference.cpp
SETTLE_SECONDS = 3       # after a start or a change of state, before measuring
MEGABYTE = 1024 * 1024
# The user's picture: noise at the highest quality compresses to about 2.9 bytes a pixel, so this
# size gives a JPEG of about 60 MB, under the 64 MB the program reads.
LARGE_PICTURE_SIZE = (5400, 4000)
LARGE_PICTURE_LIMIT = 64 * MEGABYTE
# A lock command line that starts a program which ends at once and shows nothing; the simulated
# shell makes it hang first.
LOCK_COMMAND = r"C:\windows\system32\rundll32.exe"
HANG_MS = 10000


class BenchError(Exception):
    pass


# ------------------------------------------------------------------ Wine and the probe

def run(cmd, timeout=60, check=True):
    """Runs a command with its output in a file: Wine may leave processes behind holding it."""
    with tempfile.TemporaryFile() as out:
        proc = subprocess.run(["timeout", "-k", "5", str(timeout)] + cmd, stdout=out, stderr=subprocess.STDOUT,
                              stdin=subprocess.DEVNULL)
        out.seek(0)
        text = out.read().decode(errors="replace")
    if check and proc.returncode != 0:
        raise BenchError("%s failed (%d): %s" % (" ".join(cmd), proc.returncode, text[-1500:]))
    return text


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Probe:
    def __init__(self, path):
        self.path = path

    def __call__(self, *args, timeout=180):
        text = run(["wine", self.path] + [str(a) for a in args], timeout=timeout, check=False)
        values = {}
        for line in text.splitlines():
            key, _, value = line.strip().partition(" ")
            if key:
                values[key] = value
        if "error" in values or not values:
            raise BenchError("probe %s: %s" % (" ".join(map(str, args)), text.strip()[-1500:]))
        return values


def fresh_server(probe):
    """A new Wine server (and with it a new desktop and tray) for each program."""
    run(["wineserver", "-k"], check=False)
    run(["wineserver", "-w"], check=False)
    run(["wineserver", "-p"])
    probe("ready")


# ------------------------------------------------------------------ /proc

def server_pid(prefix):
    """The Wine server of the prefix: it works in a folder named by the prefix's device and inode."""
    st = os.stat(prefix)
    folder = "server-%x-%x" % (st.st_dev, st.st_ino)
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            if os.path.basename(os.readlink("/proc/%s/cwd" % pid)) == folder and \
                    "wineserver" in os.path.basename(os.readlink("/proc/%s/exe" % pid)):
                return int(pid)
        except OSError:
            continue
    raise BenchError("no Wine server found for %s" % prefix)


def program_pid(exe_name, prefix, timeout=10):
    """The Linux process that runs a Windows program of this prefix."""
    wanted = ("WINEPREFIX=%s" % prefix).encode()
    deadline = time.monotonic() + timeout
    while True:
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    cmdline = f.read()
                if exe_name.encode() not in cmdline.split(b"\0")[0]:
                    continue
                with open("/proc/%s/environ" % pid, "rb") as f:
                    if wanted in f.read().split(b"\0"):
                        return int(pid)
            except OSError:
                continue
        if time.monotonic() > deadline:
            raise BenchError("no process for %s" % exe_name)
        time.sleep(0.1)


def cpu_seconds(pid):
    """CPU time of all the threads of a process, to the nanosecond from the scheduler's own
    count (the user and system times are in ticks of 10 ms, too coarse for an idle program)."""
    total = 0
    tasks = "/proc/%d/task" % pid
    for task in os.listdir(tasks):
        try:
            with open(os.path.join(tasks, task, "schedstat")) as f:
                total += int(f.read().split()[0])
        except OSError:
            continue  # a thread that has just ended
    return total / 1e9


def memory(pid):
    """(private dirty, resident) in bytes."""
    values = {}
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            key, _, rest = line.partition(":")
            parts = rest.split()
            if len(parts) == 2 and parts[1] == "kB":
                values[key] = int(parts[0]) * 1024
    return values.get("Private_Dirty", 0), values.get("Rss", 0)


def largest_mappings(pid, count=8):
    """The mappings with the most private dirty memory, as (kB, name): where the memory goes."""
    found, current = [], None
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            head = line.split()
            if head and "-" in head[0] and not head[0].endswith(":"):
                current = head[5] if len(head) > 5 else "[anonymous]"
            elif head and head[0] == "Private_Dirty:":
                found.append((int(head[1]), current))
    merged = {}
    for kb, name in found:
        merged[name] = merged.get(name, 0) + kb
    return sorted(((kb, name) for name, kb in merged.items()), reverse=True)[:count]


def measure(pid, server, seconds, detail=None):
    """CPU of the program and the server as % of one core over `seconds`, then its memory."""
    program0, server0, t0 = cpu_seconds(pid), cpu_seconds(server), time.monotonic()
    time.sleep(seconds)
    program1, server1, t1 = cpu_seconds(pid), cpu_seconds(server), time.monotonic()
    wall = t1 - t0
    private, resident = memory(pid)
    if detail:
        print("%s: private dirty memory by mapping" % detail)
        for kb, name in largest_mappings(pid):
            print("  %8d kB  %s" % (kb, name))
    return {
        "cpu_program": 100 * (program1 - program0) / wall,
        "cpu_server": 100 * (server1 - server0) / wall,
        "cpu_total": 100 * (program1 - program0 + server1 - server0) / wall,
        "private": private,
        "resident": resident,
    }


# ------------------------------------------------------------------ the two programs

def imported_libraries(exe):
    """The DLL names in a PE file's import table."""
    with open(exe, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections_count = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    import_rva = struct.unpack_from("<I", data, directories + 8)[0]
    sections = []
    for i in range(sections_count):
        at = optional + optional_size + 40 * i
        size, rva, raw_size, raw = struct.unpack_from("<IIII", data, at + 8)
        sections.append((rva, max(size, raw_size), raw))

    def offset(rva):
        for start, size, raw in sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise BenchError("bad import table in %s" % exe)

    names = []
    at = offset(import_rva)
    while True:
        name_rva = struct.unpack_from("<I", data, at + 12)[0]
        if name_rva == 0:
            break
        start = offset(name_rva)
        names.append(data[start:data.index(b"\0", start)].decode("ascii"))
        at += 20
    return names


def jpeg_pixels(path):
    """Width times height of a JPEG, from its frame header."""
    with open(path, "rb") as f:
        data = f.read()
    at = 2
    while at + 9 < len(data):
        marker, length = data[at + 1], struct.unpack_from(">H", data, at + 2)[0]
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            height, width = struct.unpack_from(">HH", data, at + 5)
            return width * height
        at += 2 + length
    raise BenchError("no frame header in %s" % path)


def settings_record(background=0):
    """settings.txt of a program that has run before: protection on, lock after 5 s."""
    #        mode lock unlock inactPh inact bt sl su slh slm suh sum opt sec att dlo acc act bg          inq
    longs = [0,   0,   0,     5,      5,    1, 0, 0, 12, 30, 17, 0,  0,  0,  3,  0,  0,  1,  background, 0]
    return struct.pack("<20i", *longs) + struct.pack("<h", 0) + struct.pack("<2i", 0, 0)


def world(phone, shell_wait_ms=0):
    return "radio 1\npass 1000\n" + ("shell wait %d\n" % shell_wait_ms if shell_wait_ms else "") + \
        (PHONE + "\n" if phone else "")


def write(path, text):
    with open(path, "wb") as f:
        f.write(text if isinstance(text, bytes) else text.encode("latin-1"))


def appdata_folder():
    appdata = run(["wine", "cmd", "/c", "echo", "%APPDATA%"]).strip().splitlines()[-1].strip()
    return run(["winepath", "-u", appdata]).strip().splitlines()[-1].strip()


def large_picture(state):
    """The user's picture of the lock: a JPEG of about 60 MB, made once per state folder (always the
    same noise, so always the same file)."""
    path = os.path.join(state, "large-picture.jpg")
    if not os.path.exists(path):
        width, height = LARGE_PICTURE_SIZE
        raw = path + ".ppm"
        with open(raw, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (width, height))
            f.write(random.Random(21).randbytes(width * height * 3))
        try:
            run(["convert", raw, "-quality", "100", "-sampling-factor", "1x1", "jpeg:" + path + ".part"], timeout=300)
        finally:
            os.remove(raw)
        os.replace(path + ".part", path)
    size = os.path.getsize(path)
    if size > LARGE_PICTURE_LIMIT:
        raise BenchError("%s has %d bytes, more than the program reads" % (path, size))
    return path


def start_program(args, probe, prefix, state, background=0, side_files=None, shell_wait_ms=0):
    """Starts fernshade-sim.exe on a fresh Wine server, with the phone on the desk, and waits for it
    to settle. Returns (pid, the world file, seconds to the tray icon)."""
    exe = os.path.join(args.dist, "fernshade-sim.exe")
    data = os.path.join(appdata_folder(), "Bluetooth PC Fernshade")
    shutil.rmtree(data, ignore_errors=True)
    os.makedirs(os.path.join(data, "doc"))
    write(os.path.join(data, "doc", "settings.txt"), settings_record(background))
    write(os.path.join(data, "doc", "Favorites.log"), PHONE_FILE)
    for name, text in (side_files or {}).items():
        write(os.path.join(data, "doc", name), text + "\r\n")
    world_path = os.path.join(state, "world.txt")
    write(world_path, world(phone=True, shell_wait_ms=shell_wait_ms))
    os.environ["FERNSHADE_SIMWORLD"] = windows_path(world_path)
    os.environ.pop("FERNSHADE_SIMTRACE", None)

    fresh_server(probe)
    started = probe("start", windows_path(exe))
    pid = program_pid(os.path.basename(exe), prefix)
    time.sleep(SETTLE_SECONDS)
    return pid, world_path, float(started["tray_ms"]) / 1000


def phone_leaves(probe, world_path, shell_wait_ms=0):
    """Seconds from the phone leaving to the cover visible."""
    next_path = world_path.replace("world.txt", "world.next")
    write(next_path, world(phone=False, shell_wait_ms=shell_wait_ms))
    return float(probe("swap", windows_path(world_path), windows_path(next_path), COVER_CLASS,
                       "visible")["ms"]) / 1000


def bench_program(args, probe, prefix, state):
    pid, world_path, tray = start_program(args, probe, prefix, state)
    next_path = world_path.replace("world.txt", "world.next")
    server = server_pid(prefix)
    figures = {"tray": tray}
    figures["ACTIVE"] = measure(pid, server, args.seconds, args.detail and "program ACTIVE")

    figures["cover"] = phone_leaves(probe, world_path)
    time.sleep(SETTLE_SECONDS)
    figures["LOCKED"] = measure(pid, server, args.seconds, args.detail and "program LOCKED")

    write(next_path, world(phone=True))
    figures["gone"] = float(probe("swap", windows_path(world_path), windows_path(next_path), COVER_CLASS,
                                  "gone")["ms"]) / 1000
    run(["wineserver", "-k"], check=False)
    return figures


def bench_slow_locks(args, probe, prefix, state):
    """Phone leaves to cover visible with the user's large picture, with a lock command line that
    hangs, and with both: each from a fresh start of the program."""
    picture = windows_path(large_picture(state))
    cases = {
        "cover_picture": (2, {"Background.log": picture}, 0),
        "cover_hanging": (0, {"ActionLock.log": LOCK_COMMAND}, HANG_MS),
        "cover_both": (2, {"Background.log": picture, "ActionLock.log": LOCK_COMMAND}, HANG_MS),
    }
    figures = {}
    for name, (background, side_files, shell_wait_ms) in cases.items():
        _, world_path, _ = start_program(args, probe, prefix, state, background, side_files, shell_wait_ms)
        figures[name] = phone_leaves(probe, world_path, shell_wait_ms)
        run(["wineserver", "-k"], check=False)
    return figures


def bench_reference(args, probe, prefix):
    exe = os.path.join(args.bin, "bench_reference.exe")
    libraries = imported_libraries(os.path.join(args.dist, "fernshade-sim.exe"))
    fresh_server(probe)
    started = probe("start", windows_path(exe), "--load", ",".join(libraries))
    pid = program_pid(os.path.basename(exe), prefix)
    server = server_pid(prefix)
    time.sleep(SETTLE_SECONDS)
    figures = {"tray": float(started["tray_ms"]) / 1000}
    figures["ACTIVE"] = measure(pid, server, args.seconds, args.detail and "reference ACTIVE")
    probe("post", REFERENCE_CLASS, LOCK_MESSAGE)
    time.sleep(SETTLE_SECONDS)
    figures["LOCKED"] = measure(pid, server, args.seconds, args.detail and "reference LOCKED")
    run(["wineserver", "-k"], check=False)
    return figures


# ------------------------------------------------------------------ the report

def rows(program, reference):
    """(name, label, unit, program value, reference value or None)."""
    out = []
    for state in ("ACTIVE", "LOCKED"):
        p, r = program[state], reference[state]
        low = state.lower()
        out += [
            (low + "_cpu_program_pct", state + " CPU, program", "%", p["cpu_program"], r["cpu_program"]),
            (low + "_cpu_wineserver_pct", state + " CPU, Wine server", "%", p["cpu_server"], r["cpu_server"]),
            (low + "_cpu_total_pct", state + " CPU, program + server", "%", p["cpu_total"], r["cpu_total"]),
            (low + "_private_mb", state + " private memory", "MB", p["private"] / MEGABYTE,
             r["private"] / MEGABYTE),
            (low + "_resident_mb", state + " resident memory", "MB", p["resident"] / MEGABYTE,
             r["resident"] / MEGABYTE),
        ]
    out += [
        ("start_to_tray_s", "start to tray icon", "s", program["tray"], reference["tray"]),
        ("away_to_cover_s", "phone leaves to cover visible (5 s)", "s", program["cover"], None),
        ("away_to_cover_picture_s", "  with a 60 MB picture", "s", program["cover_picture"], None),
        ("away_to_cover_hanging_command_s", "  with the lock command hanging %g s" % (HANG_MS / 1000), "s",
         program["cover_hanging"], None),
        ("away_to_cover_picture_and_command_s", "  with both", "s",
         program["cover_both"], None),
        ("back_to_cover_gone_s", "phone returns to cover gone", "s", program["gone"], None),
    ]
    return out


def ratio(value, reference):
    if reference is None or reference <= 0:
        return None
    return value / reference


def number(value):
    return "-" if value is None else "%.3f" % value


def targets(program, reference, picture_bytes):
    """(what, program value, allowed, met)."""
    allowance = 3 * MEGABYTE
    return [
        ("ACTIVE CPU <= 1.2 x reference", program["ACTIVE"]["cpu_total"], 1.2 * reference["ACTIVE"]["cpu_total"]),
        ("LOCKED CPU <= 1.3 x reference", program["LOCKED"]["cpu_total"], 1.3 * reference["LOCKED"]["cpu_total"]),
        ("ACTIVE private <= reference + 3 MB", program["ACTIVE"]["private"] / MEGABYTE,
         (reference["ACTIVE"]["private"] + allowance) / MEGABYTE),
        ("LOCKED private <= reference + 3 MB + picture", program["LOCKED"]["private"] / MEGABYTE,
         (reference["LOCKED"]["private"] + allowance + picture_bytes) / MEGABYTE),
        ("start to tray <= reference + 5.3 s", program["tray"], reference["tray"] + 5.3),
    ]


def report(program, reference, picture_bytes, seconds):
    table = rows(program, reference)
    print()
    print("Fernshade beside the reference program, %g s per state" % seconds)
    print("%-40s %12s %12s %8s" % ("figure", "program", "reference", "ratio"))
    for _, label, unit, value, ref in table:
        print("%-40s %12s %12s %8s" % ("%s (%s)" % (label, unit), number(value), number(ref),
                                       number(ratio(value, ref))))
    print()
    print("targets (lock picture %.2f MB decoded)" % (picture_bytes / MEGABYTE))
    for what, value, allowed in targets(program, reference, picture_bytes):
        print("  %-46s %10.3f  allowed %10.3f  %s" % (what, value, allowed, "met" if value <= allowed else "MISSED"))
    print()
    for name, _, _, value, ref in table:
        print("%s %s %s %s" % (name, number(value), number(ref), number(ratio(value, ref))))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=float, default=60, help="measuring time per state (default 60)")
    parser.add_argument("--dist", required=True, help="the program folder (dist/win32)")
    parser.add_argument("--bin", required=True, help="the folder of bench_reference.exe and bench_probe.exe")
    parser.add_argument("--state", required=True, help="a folder for the world files")
    parser.add_argument("--detail", action="store_true", help="also list where the private memory goes")
    args = parser.parse_args(argv)
    prefix = os.environ.get("WINEPREFIX")
    if not prefix:
        raise BenchError("WINEPREFIX is not set: run scripts/bench.sh")
    for needed in (os.path.join(args.dist, "fernshade-sim.exe"), os.path.join(args.bin, "bench_reference.exe"),
                   os.path.join(args.bin, "bench_probe.exe")):
        if not os.path.exists(needed):
            raise BenchError("%s is missing: build first (FERNSHADE_TARGETS=win32 bash scripts/build.sh)" % needed)
    os.makedirs(args.state, exist_ok=True)
    probe = Probe(os.path.join(args.bin, "bench_probe.exe"))

    reference = bench_reference(args, probe, prefix)
    program = bench_program(args, probe, prefix, args.state)
    program.update(bench_slow_locks(args, probe, prefix, args.state))
    report(program, reference, 4 * jpeg_pixels(os.path.join(args.dist, "fernshade.jpg")), args.seconds)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except BenchError as error:
        print("bench: %s" % error, file=sys.stderr)
        sys.exit(1)
