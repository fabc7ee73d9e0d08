"""End-to-end harness: the whole program under Wine on a virtual X display.

One session per CTest run: `python3 harness.py setup` starts Xvfb and openbox and builds one
template Wine prefix; `python3 harness.py cleanup` stops them. The state between the two (and
for every test in between) lives in a JSON file named by FERNSHADE_E2E_STATE. Each test then
works on its own copy of the template (see ProgramTestCase).

Environment:
  FERNSHADE_E2E_STATE    session state file (in the build tree)
  FERNSHADE_E2E_DIST     the program folder (fernshade.exe, fernshade-sim.exe, dll/keyblock.dll)
  FERNSHADE_E2E_DRIVER   path of e2e_driver.exe (its menu probe DLL lies beside it)
  FERNSHADE_E2E_DISPLAYS X display numbers to try, e.g. "50-59" (default)
  FERNSHADE_E2E_KEEP     keep each test's prefix copy after the test (for debugging)
"""

import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

WINE_TIMEOUT = 30          # seconds for one short wine call (driver, reg)
PROGRAM_TIMEOUT = 300      # hard limit on a program run, should a test lose track of it
MESSAGE_TITLE = "Bluetooth PC Fernshade!"
MAIN_WINDOW_CLASS = "Fernshade.frmMain"
COVER_WINDOW_CLASS = "Fernshade.cover"
DIALOG_CLASS = "#32770"


class HarnessError(Exception):
    pass


# ------------------------------------------------------------------ small utilities

def wait_for(probe, timeout, what, interval=0.1):
    """Polls probe() until it returns a true value; returns that value or fails naming `what`."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def write_atomically(path, data):
    """Writes a temporary file beside `path` and renames it over, so no reader sees half a file."""
    if isinstance(data, str):
        data = data.encode("latin-1")
    folder = os.path.dirname(path) or "."
    fd, tmp = tempfile.mkstemp(dir=folder, prefix=".tmp-")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.replace(tmp, path)
    except BaseException:
        if os.path.exists(tmp):
            os.unlink(tmp)
        raise


def pe_is_64bit(path):
    """True for an x86-64 PE image: the prefix must then be a 64-bit one."""
    with open(path, "rb") as f:
        head = f.read(4096)
    offset = struct.unpack_from("<I", head, 0x3C)[0]
    machine = struct.unpack_from("<H", head, offset + 4)[0]
    return machine == 0x8664


def wine_env(prefix, display, arch=None, extra=None):
    env = dict(os.environ)
    env.update({
        "WINEPREFIX": prefix,
        "WINEDEBUG": "-all",
        "WINEDLLOVERRIDES": "mscoree,mshtml=",
        "DISPLAY": ":%d" % display,
    })
    if arch:
        env["WINEARCH"] = arch
    env.pop("FERNSHADE_SIMWORLD", None)
    env.pop("FERNSHADE_SIMTRACE", None)
    if extra:
        env.update(extra)
    return env


def run(cmd, env=None, timeout=WINE_TIMEOUT, check=True, **kw):
    """Runs a command under `timeout` so that a stuck wine call can never stall the suite.

    Output goes through files, not pipes: a wine call may leave processes behind (explorer,
    services) that inherit the output handles, and reading a pipe would wait for them."""
    full = ["timeout", "-k", "5", str(timeout)] + list(cmd)
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.run(full, env=env, stdout=out, stderr=err, stdin=subprocess.DEVNULL, **kw)
        out.seek(0)
        err.seek(0)
        proc.stdout, proc.stderr = out.read(), err.read()
    if check and proc.returncode != 0:
        raise HarnessError("%s failed (%d): %s" % (" ".join(cmd), proc.returncode,
                                                  proc.stderr.decode(errors="replace")[-2000:]))
    return proc


def spawn_daemon(cmd, log_path, env=None):
    """Starts a process that outlives this one, detached from the caller's pipes (CTest
    would otherwise wait for them)."""
    log = open(log_path, "ab")
    proc = subprocess.Popen(cmd, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                            start_new_session=True)
    log.close()
    return proc.pid


def pid_alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except OSError:
        return False


def stop_pid(pid, timeout=5):
    if not pid or not pid_alive(pid):
        return
    os.kill(pid, signal.SIGTERM)
    try:
        wait_for(lambda: not pid_alive(pid) or _reap(pid), timeout, "process %d to end", 0.05)
    except AssertionError:
        os.kill(pid, signal.SIGKILL)


def _reap(pid):
    try:
        done, _ = os.waitpid(pid, os.WNOHANG)
        return done == pid
    except ChildProcessError:
        return False


# ------------------------------------------------------------------ the program's files

# settings.txt: one packed little-endian record of 90 bytes; all Longs but FirstRun.
SETTINGS_FIELDS = [
    ("OperationMode", "i", 0), ("LockTimePhone", "i", 5), ("UnlockTimePhone", "i", 0),
    ("LockInactivityPhone", "i", 5), ("LockInactivity", "i", 5), ("BluetoothAccess", "i", 1),
    ("ScheduleLock", "i", 0), ("ScheduleUnLock", "i", 0), ("SLockHour", "i", 12), ("SLockMin", "i", 30),
    ("SUnLockHour", "i", 17), ("SUnLockMin", "i", 0), ("Optimize", "i", 0), ("LogonSecurity", "i", 0),
    ("LogonAttempts", "i", 3), ("DefaultLogoff", "i", 0), ("Access", "i", 0), ("Active", "i", 1),
    ("Background", "i", 0), ("Inquiry", "i", 0), ("FirstRun", "h", -1), ("TurnOffMonitor", "i", 0),
    ("PlaySound", "i", 0),
]
SETTINGS_FORMAT = "<" + "".join(kind for _, kind, _ in SETTINGS_FIELDS)
assert struct.calcsize(SETTINGS_FORMAT) == 90


def settings_record(**fields):
    """The bytes of settings.txt: the defaults of a program that has run before (FirstRun 0),
    with the given fields changed."""
    values = dict((name, default) for name, _, default in SETTINGS_FIELDS)
    values["FirstRun"] = 0
    unknown = set(fields) - set(values)
    if unknown:
        raise HarnessError("unknown settings fields: %s" % ", ".join(sorted(unknown)))
    values.update(fields)
    return struct.pack(SETTINGS_FORMAT, *(values[name] for name, _, _ in SETTINGS_FIELDS))


def parse_settings_record(data):
    if len(data) != 90:
        raise HarnessError("settings.txt holds %d bytes, not 90" % len(data))
    return dict(zip((name for name, _, _ in SETTINGS_FIELDS), struct.unpack(SETTINGS_FORMAT, data)))


def sim_world(radios=(1,), pass_ms=200, devices=(), extra=()):
    """The simulated radio's control file: radios by stack code, the interval of the search
    passes, the devices in range as (address, class of device, name), and further statements
    such as "fail logoff"."""
    lines = ["radio %d" % code for code in radios]
    if pass_ms is not None:
        lines.append("pass %d" % pass_ms)
    lines += list(extra)
    lines += ["device %s %s %s" % device for device in devices]
    return "\n".join(lines) + "\n"


def favorites_text(*phones):
    """Favorites.log choosing the given phones, each (address, class text, name)."""
    return "".join("%s,%s,%s\r\n" % phone for phone in phones)


# ------------------------------------------------------------------ the session

def _display_range():
    text = os.environ.get("FERNSHADE_E2E_DISPLAYS", "50-59")
    low, _, high = text.partition("-")
    return range(int(low), int(high or low) + 1)


def _display_free(n):
    return not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n)


def session_setup(state_path, dist, driver):
    """Starts the display and window manager and builds the template prefix."""
    run_dir = os.path.join(os.path.dirname(os.path.abspath(state_path)), "e2e-run")
    if os.path.exists(state_path):
        session_cleanup(state_path)  # a run that died left its session behind
    shutil.rmtree(run_dir, ignore_errors=True)
    os.makedirs(run_dir)
    state = {"run_dir": run_dir, "dist": dist, "driver": driver}

    program = os.path.join(dist, "fernshade-sim.exe")
    state["arch"] = "win64" if os.path.exists(program) and pe_is_64bit(program) else "win32"

    for n in _display_range():
        if not _display_free(n):
            continue
        pid = spawn_daemon(["Xvfb", ":%d" % n, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                           os.path.join(run_dir, "xvfb.log"))
        try:
            wait_for(lambda: os.path.exists("/tmp/.X11-unix/X%d" % n) or not pid_alive(pid), 10,
                     "Xvfb on :%d" % n)
        except AssertionError:
            stop_pid(pid)
            continue
        if pid_alive(pid):
            state["display"], state["xvfb_pid"] = n, pid
            break
    if "display" not in state:
        raise HarnessError("no free X display in %s" % os.environ.get("FERNSHADE_E2E_DISPLAYS", "50-59"))
    _save(state_path, state)  # from here on, cleanup can stop what was started

    state["openbox_pid"] = spawn_daemon(["openbox"], os.path.join(run_dir, "openbox.log"),
                                        env=dict(os.environ, DISPLAY=":%d" % state["display"]))
    _save(state_path, state)

    template = os.path.join(run_dir, "template")
    env = wine_env(template, state["display"], arch=state["arch"])
    run(["wineboot", "-i"], env=env, timeout=180)
    # No sound card to look for, no crash dialog to wait on.
    run(["wine", "reg", "add", r"HKCU\Software\Wine\Drivers", "/v", "Audio", "/d", "", "/f"], env=env)
    run(["wine", "reg", "add", r"HKCU\Software\Wine\WineDbg", "/v", "ShowCrashDialog",
         "/t", "REG_DWORD", "/d", "0", "/f"], env=env)
    # The program's windows are left to Wine, not to the window manager: Wine 8 asks the window
    # manager for nothing when a program activates its window, so the cover would be Wine's
    # foreground window while the X focus (real keys) stayed with the window behind it.
    for exe in ("fernshade.exe", "fernshade-sim.exe"):
        run(["wine", "reg", "add", r"HKCU\Software\Wine\AppDefaults\%s\X11 Driver" % exe, "/v", "Managed",
             "/d", "N", "/f"], env=env)
    appdata = run(["wine", "cmd", "/c", "echo", "%APPDATA%"], env=env).stdout.decode().strip()
    state["appdata"] = appdata
    # The registry reaches user.reg only when the server ends: end it before the template is copied.
    run(["wineserver", "-k"], env=env, check=False)
    run(["wineserver", "-w"], env=env, check=False)
    state["template"] = template
    _save(state_path, state)
    return state


def session_cleanup(state_path):
    try:
        state = load_state(state_path)
    except (OSError, ValueError):
        return
    template = state.get("template")
    if template and state.get("display") is not None:
        run(["wineserver", "-k"], env=wine_env(template, state["display"]), check=False)
    stop_pid(state.get("openbox_pid"))
    stop_pid(state.get("xvfb_pid"))
    if template and not os.environ.get("FERNSHADE_E2E_KEEP"):
        shutil.rmtree(template, ignore_errors=True)
    os.unlink(state_path)


def _save(path, state):
    write_atomically(path, json.dumps(state, indent=1))


def load_state(path=None):
    path = path or os.environ.get("FERNSHADE_E2E_STATE")
    if not path:
        raise HarnessError("FERNSHADE_E2E_STATE is not set")
    with open(path) as f:
        return json.load(f)


# ------------------------------------------------------------------ a prefix and its driver

class WinePrefix:
    """One test's copy of the template prefix, with its own running wineserver."""

    def __init__(self, state, folder):
        self.state = state
        self.display = state["display"]
        self.path = os.path.join(folder, "prefix")
        run(["cp", "-a", state["template"], self.path], timeout=60)
        self.env = wine_env(self.path, self.display)
        # One server for the whole test, so explorer (and its tray) lives between program runs.
        # It stays behind as a daemon: it must not hold our output pipes.
        subprocess.run(["timeout", "10", "wineserver", "-p"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)

    def unix_path(self, windows_path):
        """C:\\x\\y inside this prefix, as a Unix path (only drive C is mapped here)."""
        drive, _, rest = windows_path.partition(":")
        if drive.upper() != "C":
            raise HarnessError("only C: paths map into the prefix: %s" % windows_path)
        return os.path.join(self.path, "drive_c", *[p for p in rest.split("\\") if p])

    @property
    def appdata(self):
        return self.unix_path(self.state["appdata"])

    def wine(self, args, timeout=WINE_TIMEOUT, check=True, extra_env=None):
        env = dict(self.env, **(extra_env or {}))
        return run(["wine"] + list(args), env=env, timeout=timeout, check=check)

    def reg_query(self, key, value):
        """The data of a registry value as `wine reg query` prints it, or None when absent."""
        proc = self.wine(["reg", "query", key, "/v", value], check=False)
        if proc.returncode != 0:
            return None
        for line in proc.stdout.decode("latin-1").splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[0].lower() == value.lower() and parts[1].startswith("REG_"):
                return parts[2] if len(parts) == 3 else ""
        return None

    def reg_values(self, key, types=False):
        """Every value directly in a key as {name: data} ({name: (type, data)} with types), in
        one `wine reg query`; {} when the key is absent."""
        proc = self.wine(["reg", "query", key], check=False)
        values = {}
        if proc.returncode != 0:
            return values
        for line in proc.stdout.decode("latin-1").splitlines():
            if not line.startswith("    "):
                continue  # the key's own line and its subkeys
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                data = parts[2] if len(parts) == 3 else ""
                values[parts[0]] = (parts[1], data) if types else data
        return values

    def reg_set(self, key, value, data, kind="REG_SZ"):
        self.wine(["reg", "add", key, "/v", value, "/t", kind, "/d", str(data), "/f"])

    def kill(self):
        run(["wineserver", "-k"], env=self.env, check=False)
        run(["wineserver", "-w"], env=self.env, check=False)


class Driver:
    """e2e_driver.exe run in a prefix; every command answers with JSON lines."""

    def __init__(self, prefix, path):
        self.prefix = prefix
        self.path = path

    def call(self, *args, timeout=WINE_TIMEOUT):
        proc = self.prefix.wine([self.path] + [str(a) for a in args], timeout=timeout, check=False)
        if proc.returncode not in (0, 1):
            raise HarnessError("driver %s: exit %d: %s %s" % (" ".join(map(str, args)), proc.returncode,
                                                              proc.stdout.decode(errors="replace"),
                                                              proc.stderr.decode(errors="replace")[-1000:]))
        lines = [json.loads(l) for l in proc.stdout.decode().splitlines() if l.startswith("{")]
        return proc.returncode == 0, lines

    def windows(self, **filters):
        return self.call("windows", *self._filters(filters))[1]

    def setting_change(self, text="Policy"):
        """Sends WM_SETTINGCHANGE with `text` to every top-level window, as Windows does after
        Group Policy applied new values."""
        ok, lines = self.call("setting-change", "--text", text)
        if not ok:
            raise HarnessError("setting-change: %s" % lines)

    def wait_window(self, timeout=10, **filters):
        ok, lines = self.call("wait", "--timeout", int(timeout * 1000), *self._filters(filters),
                              timeout=timeout + WINE_TIMEOUT)
        return lines[0] if ok else None

    def wait_window_gone(self, timeout=10, **filters):
        ok, _ = self.call("wait", "--gone", "--timeout", int(timeout * 1000), *self._filters(filters),
                          timeout=timeout + WINE_TIMEOUT)
        return ok

    def children(self, **filters):
        ok, lines = self.call("children", *self._filters(filters))
        return lines if ok else None

    def click(self, caption, timeout=5, **filters):
        return self.call("click", "--caption", caption, "--timeout", int(timeout * 1000), *self._filters(filters),
                         timeout=timeout + WINE_TIMEOUT)[0]

    def keys(self, *chords):
        return self.call("keys", *chords)[0]

    def tray_icons(self):
        return [l for l in self.call("tray", "list")[1] if l.get("kind") == "icon"]

    def tray_menu(self, pick=None, index=0):
        """Right-clicks the tray icon; returns the menu's items, or (with pick) whether it was chosen."""
        args = ["tray", "menu", "--index", index]
        if pick is None:
            ok, lines = self.call(*args, "--close")
            return lines if ok else None
        ok, _ = self.call(*args, "--pick", pick)
        return ok

    def foreground(self):
        ok, lines = self.call("foreground")
        return lines[0] if ok else None

    def listview(self, index=0, **filters):
        """A list view of a window: (the list's line, its rows), or None when there is none."""
        ok, lines = self.call("listview", "--index", index, *self._filters(filters))
        return (lines[0], lines[1:]) if ok else None

    @staticmethod
    def _filters(filters):
        out = []
        for key, value in filters.items():
            flag = "--" + key.replace("_", "-")
            if value is True:
                out.append(flag)
            elif value is not None and value is not False:
                out += [flag, value]
        return out


# ------------------------------------------------------------------ the test case

class ProgramTestCase(unittest.TestCase):
    """Base for the end-to-end tests: a fresh prefix per test, the program's data folder,
    its simulated world and session trace, and the waits a test needs."""

    maxDiff = None

    def setUp(self):
        self.state = load_state()
        name = self.id().split(".", 1)[-1]
        self.folder = os.path.join(self.state["run_dir"], "tests", name)
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)
        self.prefix = WinePrefix(self.state, self.folder)
        self.addCleanup(self._finish)
        self.driver = Driver(self.prefix, self.state["driver"])
        # The first wine call of a prefix starts its services and desktop; pay for it here, so
        # that a test's own timings start from a ready desktop.
        self.driver.call("screen", timeout=60)
        self.dist = self.state["dist"]
        self.world_path = os.path.join(self.folder, "world.txt")
        self.trace_path = os.path.join(self.folder, "trace.txt")
        self.data_folder = os.path.join(self.prefix.appdata, "Bluetooth PC Fernshade")
        self.doc_folder = os.path.join(self.data_folder, "doc")
        self.process = None
        self.program_log = None
        self.other_processes = []

    # -- set-up of the program's world

    def make_data_folder(self, settings=None, favorites=None, side_files=None):
        """Creates the data folder as the installer would, with optional files in it
        (settings: bytes of settings.txt; favorites: text of Favorites.log; side_files:
        {name: text})."""
        os.makedirs(self.doc_folder, exist_ok=True)
        if settings is not None:
            with open(os.path.join(self.doc_folder, "settings.txt"), "wb") as f:
                f.write(settings)
        if favorites is not None:
            with open(os.path.join(self.doc_folder, "Favorites.log"), "wb") as f:
                f.write(favorites.encode("latin-1"))
        for file_name, text in (side_files or {}).items():
            with open(os.path.join(self.doc_folder, file_name), "wb") as f:
                f.write(text.encode("latin-1"))

    def set_world(self, text):
        write_atomically(self.world_path, text)

    def copy_program_folder(self):
        """A private copy of the program folder, for tests that break it."""
        target = os.path.join(self.folder, "program")
        shutil.copytree(self.dist, target)
        return target

    def start_program(self, world="radio 1\n", program="fernshade-sim.exe", folder=None,
                      data_folder=True, settings=None, favorites=None, side_files=None, env=None):
        """Starts the program with the given world (None: no control file at all); `env` adds to
        its environment."""
        if data_folder:
            self.make_data_folder(settings, favorites, side_files)
        if world is not None:
            self.set_world(world)
        exe = os.path.join(folder or self.dist, program)
        if not os.path.exists(exe):
            self.fail("program not built: %s" % exe)
        return self.start_exe(exe, dict({"FERNSHADE_SIMWORLD": self.world_path, "FERNSHADE_SIMTRACE": self.trace_path},
                                        **(env or {})))

    def start_exe(self, exe, extra_env=None):
        """Starts any Windows program in this test's prefix, its output going to the test folder."""
        env = dict(self.prefix.env, **(extra_env or {}))
        if self.program_log is not None:
            self.program_log.close()  # the run before this one has ended
        self.program_log = open(os.path.join(self.folder, "program-output.txt"), "ab")
        self.process = subprocess.Popen(
            ["timeout", "-k", "5", str(PROGRAM_TIMEOUT), "wine", exe], env=env,
            cwd=os.path.dirname(exe), stdin=subprocess.DEVNULL, stdout=self.program_log,
            stderr=subprocess.STDOUT)
        return self.process

    def start_other(self, args):
        """Starts another Windows program (e.g. ["notepad"]) in this prefix; it lives until the
        test's end, when its server is ended."""
        proc = subprocess.Popen(["timeout", "-k", "5", str(PROGRAM_TIMEOUT), "wine"] + list(args),
                                env=self.prefix.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.other_processes.append(proc)
        return proc

    # -- what the user sees

    def log_text(self):
        try:
            with open(os.path.join(self.doc_folder, "log.txt"), "rb") as f:
                return f.read().decode("latin-1")
        except FileNotFoundError:
            return ""

    def log_lines(self):
        return self.log_text().split("\r\n")

    def count_log(self, text):
        """How many lines of the security log record this event."""
        return sum(1 for line in self.log_lines() if line.endswith("-> " + text))

    def wait_count_log(self, text, count, timeout=10):
        wait_for(lambda: self.count_log(text) == count, timeout, "%d log line(s) %r" % (count, text))

    def wait_log_line(self, text, timeout=10):
        return wait_for(lambda: [l for l in self.log_lines() if text in l], timeout, "log line %r" % text)

    def trace_lines(self):
        try:
            with open(self.trace_path, "rb") as f:
                return f.read().decode("latin-1").splitlines()
        except FileNotFoundError:
            return []

    def wait_trace_line(self, text, timeout=10):
        return wait_for(lambda: [l for l in self.trace_lines() if l.strip() == text], timeout,
                        "trace line %r" % text)

    def wait_registry(self, key, value, expected, timeout=10):
        return wait_for(lambda: self.prefix.reg_query(key, value) == expected, timeout,
                        "%s\\%s = %r" % (key, value, expected), interval=0.3)

    def assert_stays(self, probe, seconds, what, interval=0.2):
        """Polls probe() for `seconds` and fails at the first false answer: for what must
        not happen within a time (a lock before its delay, a cover that gives way)."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.assertTrue(probe(), "no longer true: %s" % what)
            time.sleep(interval)
        self.assertTrue(probe(), "no longer true: %s" % what)

    def settings_bytes(self):
        try:
            with open(os.path.join(self.doc_folder, "settings.txt"), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def menu_items(self):
        """The tray menu as {caption: item}, separators left out; fails when it cannot be read."""
        items = self.driver.tray_menu()
        self.assertIsNotNone(items, "right-clicking the icon opens no menu")
        return dict((i["caption"], i) for i in items if not i["separator"])

    def main_window(self):
        found = self.driver.windows(**{"class": MAIN_WINDOW_CLASS})
        return found[0] if found else None

    def cover_window(self):
        found = self.driver.windows(**{"class": COVER_WINDOW_CLASS})
        return found[0] if found else None

    def cover(self):
        """The cover when it is up (its window, visible), else None."""
        cover = self.cover_window()
        return cover if cover and cover["visible"] else None

    def wait_main_window(self, timeout=15):
        w = self.driver.wait_window(timeout=timeout, **{"class": MAIN_WINDOW_CLASS, "title": MESSAGE_TITLE})
        self.assertIsNotNone(w, "the program's main window never appeared")
        return w

    def wait_tray_icon(self, timeout=15):
        return wait_for(self.driver.tray_icons, timeout, "a tray icon", interval=0.2)

    def wait_no_tray_icon(self, timeout=10):
        wait_for(lambda: not self.driver.tray_icons(), timeout, "the tray icon to go", interval=0.2)

    def message_box(self, timeout=15, title=MESSAGE_TITLE):
        """The program's message box: {'window', 'text', 'buttons'}, or fails."""
        box = self.driver.wait_window(timeout=timeout, visible=True, title=title, **{"class": DIALOG_CLASS})
        self.assertIsNotNone(box, "no message box titled %r appeared" % title)
        controls = self.driver.children(hwnd=box["hwnd"]) or []
        texts = [c["title"] for c in controls if c["class"].lower() == "static" and c["title"]]
        buttons = [c["title"] for c in controls if c["class"].lower() == "button" and c["visible"]]
        return {"window": box, "text": "\n".join(texts), "buttons": buttons}

    def answer_message_box(self, caption="OK", title=MESSAGE_TITLE):
        box = self.driver.wait_window(timeout=5, visible=True, title=title, **{"class": DIALOG_CLASS})
        self.assertIsNotNone(box, "no message box to answer")
        self.assertTrue(self.driver.click(caption, hwnd=box["hwnd"]), "could not click %r" % caption)

    def wait_exit(self, timeout=15):
        """Waits for the program's process to end; returns its exit status."""
        self.assertIsNotNone(self.process, "the program was not started")
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end within %s s" % timeout)

    def assert_running(self):
        self.assertIsNone(self.process.poll(), "the program ended unexpectedly")

    def xdotool(self, *args):
        """Input from the X server itself, as a real keyboard and mouse give it (xdotool): it
        reaches whichever window the X server has focused, unlike the driver's SendInput."""
        return run(["xdotool"] + [str(a) for a in args],
                   env=dict(os.environ, DISPLAY=":%d" % self.prefix.display), check=False)

    def screenshot(self, name="screen.png"):
        path = os.path.join(self.folder, name)
        run(["import", "-window", "root", path], env=dict(os.environ, DISPLAY=":%d" % self.prefix.display),
            check=False)
        return path

    # -- end of a test

    def _failed(self):
        outcome = getattr(self, "_outcome", None)
        if outcome is None:
            return False
        # Python 3.11 and later report a failure to the result at once; earlier ones keep it
        # in the outcome until the cleanups have run.
        result = getattr(outcome, "result", None)
        reported = list(getattr(result, "failures", [])) + list(getattr(result, "errors", []))
        if any(test is self for test, _ in reported):
            return True
        return any(test is self and exc is not None for test, exc in getattr(outcome, "errors", []))

    def _finish(self):
        if self._failed():
            self.screenshot("failure.png")
            with open(os.path.join(self.folder, "windows-at-failure.json"), "w") as f:
                try:
                    json.dump(self.driver.windows(), f, indent=1)
                except Exception as e:  # the dump only helps the reader; never mask the failure
                    f.write(str(e))
        self.prefix.kill()
        for proc in self.other_processes:
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        if self.process is not None:
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            self.program_log.close()
        if not os.environ.get("FERNSHADE_E2E_KEEP"):
            shutil.rmtree(self.prefix.path, ignore_errors=True)


# ------------------------------------------------------------------ command line

def main(argv):
    if len(argv) < 2 or argv[1] not in ("setup", "cleanup"):
        print("usage: harness.py setup|cleanup", file=sys.stderr)
        return 2
    state_path = os.environ.get("FERNSHADE_E2E_STATE")
    if not state_path:
        print("FERNSHADE_E2E_STATE is not set", file=sys.stderr)
        return 2
    if argv[1] == "setup":
        dist = os.environ.get("FERNSHADE_E2E_DIST", "")
        driver = os.environ.get("FERNSHADE_E2E_DRIVER", "")
        if not os.path.exists(driver):
            print("driver not found: %r" % driver, file=sys.stderr)
            return 1
        state = session_setup(state_path, dist, driver)
        print(json.dumps(state))
    else:
        session_cleanup(state_path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
