"""Setup and uninstall under Wine, as a person or an administrator would run them, and the
program finding its own data folder.

Each test starts from a fresh copy of the template prefix, in which nothing of the program has
ever been. Setup is run the way an administrator deploys it (`/S`, the command line of the
installed-programs entry for the uninstall) or clicked through as a person would. Where a test
needs the installed program to keep running under Wine (which has no Bluetooth radio), the
installed fernshade.exe is replaced by fernshade-sim.exe, the same program over the simulated
radio; the files that Setup and the uninstaller handle are the same either way.
"""

import contextlib
import filecmp
import os
import re
import shutil
import subprocess
import unittest

from harness import DIALOG_CLASS, MESSAGE_TITLE, pe_is_64bit, run, settings_record, wait_for, wine_env
from tray_support import CHOSEN, FALLBACK_PASSWORD, PHONE_AWAY, PHONE_HERE, TrayTestCase

INSTALLER = os.environ.get("FERNSHADE_E2E_INSTALLER", "")
VERSION = os.environ.get("FERNSHADE_E2E_VERSION", "")
SETUP_TIMEOUT = 120

RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
RUN_VALUE = "Bluetooth PC Fernshade"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Fernshade"
PASSWORD_KEY = r"HKCU\Software\VB and VBA Program Settings\Fernshade\1"
POLICY_VALUES = [
    (r"HKCU\Software\Microsoft\Windows\CurrentVersion\Policies\System", "DisableLockWorkstation"),
    (r"HKCU\Software\Microsoft\Windows\CurrentVersion\Policies\System", "DisableTaskMgr"),
    (r"HKCU\Software\Microsoft\Windows\CurrentVersion\Policies\System", "DisableChangePassword"),
    (r"HKCU\Software\Microsoft\Windows\CurrentVersion\Policies\Explorer", "NoLogOff"),
]
SHIPPED_FILES = {"fernshade.exe", "dll/keyblock.dll", "fernshade.jpg", "fernshade_square.jpg",
                 "doc/Help_Fernshade.chm", "uninstall.exe", "dll/uninstaller.exe"}
SHORTCUT_NAME = "Bluetooth PC Fernshade!.lnk"
HELP_WINDOW_CLASS = "HH Parent"  # the window of HTML Help
HELP_SHORTCUT_NAME = "Bluetooth PC Fernshade! Help.lnk"
DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
FIRST_RUN_RECORD_KEY = r"HKCU\Software\VB and VBA Program Settings\Fernshade\FirstRun"
EXIT_PROGRAM_RUNNING = 2
# Data of a user who has used the program for a while: every file it keeps, and its password.
USER_FILES = {
    "settings.txt": settings_record(LockTimePhone=3),
    "Favorites.log": CHOSEN.encode("latin-1"),
    "log.txt": b"01.02.2026 10:00:00 -> FERNSHADE! STARTED\r\n",
    "Sound.log": b"C:\\sounds\\lock.wav\r\n",
}
PASSWORD_VALUE = "pbkdf2-sha256$100000$00112233445566778899aabbccddeeff$" + "ab" * 32


def reg_values(prefix, key):
    """Every value of a key as {name: data}, names with blanks included; {} when it is absent."""
    proc = prefix.wine(["reg", "query", key], check=False)
    values = {}
    for line in proc.stdout.decode("latin-1").splitlines() if proc.returncode == 0 else []:
        match = re.match(r"^    (.+?)    (REG_[A-Z_]+)(?:    (.*))?$", line.rstrip("\r"))
        if match:
            values[match.group(1)] = match.group(3) or ""
    return values


def files_under(folder):
    found = set()
    for parent, _, names in os.walk(folder):
        for name in names:
            found.add(os.path.relpath(os.path.join(parent, name), folder).replace(os.sep, "/"))
    return found


class ShippingTestCase(TrayTestCase):

    def setUp(self):
        super().setUp()
        if not os.path.isfile(INSTALLER):
            self.fail("no installer at %r: scripts/build.sh builds it with both program folders" % INSTALLER)
        # No Linux menu entries for the shortcuts that Setup makes.
        self.prefix.env["WINEDLLOVERRIDES"] += ";winemenubuilder.exe=d"
        local = self.state["appdata"].rsplit("\\", 1)[0] + "\\Local"
        self.install_dir_windows = local + "\\Programs\\Bluetooth PC Fernshade"
        self.install_dir = self.prefix.unix_path(self.install_dir_windows)
        self.start_menu = os.path.join(self.prefix.appdata, "Microsoft", "Windows", "Start Menu", "Programs")

    @contextlib.contextmanager
    def prefix64(self):
        """A fresh 64-bit prefix of this test's own, as (folder, environment); ended and deleted after."""
        prefix64 = os.path.join(self.folder, "prefix64")
        env = wine_env(prefix64, self.state["display"], arch="win64",
                       extra={"WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d"})
        try:
            run(["wineboot", "-i"], env=env, timeout=240)
            yield prefix64, env
        finally:
            run(["wineserver", "-k"], env=env, check=False)
            if not os.environ.get("FERNSHADE_E2E_KEEP"):
                shutil.rmtree(prefix64, ignore_errors=True)

    # -- Setup and uninstall

    def run_setup(self, *args, prefix=None):
        """Runs Setup and returns its exit code."""
        prefix = prefix or self.prefix
        proc = run(["wine", INSTALLER] + list(args), env=prefix.env, timeout=SETUP_TIMEOUT, check=False)
        return proc.returncode

    def start_setup(self, *args):
        """Starts Setup without waiting for it."""
        return subprocess.Popen(["timeout", "-k", "5", str(SETUP_TIMEOUT), "wine", INSTALLER] + list(args),
                                env=self.prefix.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def install(self):
        self.assertEqual(self.run_setup("/S"), 0, "the silent Setup failed")
        self.assertTrue(os.path.isfile(os.path.join(self.install_dir, "fernshade.exe")))

    def quiet_uninstall_command(self):
        """The command that the installed-programs entry gives for a silent uninstall."""
        command = self.prefix.reg_query(UNINSTALL_KEY, "QuietUninstallString")
        self.assertIsNotNone(command, "no quiet uninstall command")
        self.assertTrue(command.startswith('"') and command.endswith('" /S'), command)
        return ["wine", self.prefix.unix_path(command[1:-4]), "/S"]

    def quiet_uninstall(self):
        """Runs the silent uninstall as a deployment tool does: it has finished, and says how it
        went, when the command returns."""
        proc = run(self.quiet_uninstall_command(), env=self.prefix.env, timeout=SETUP_TIMEOUT, check=False)
        self.assertEqual(proc.returncode, 0, "the silent uninstall failed")
        self.assertIsNone(self.prefix.reg_query(UNINSTALL_KEY, "DisplayName"), "done before it returned")
        self.assertFalse(os.path.exists(os.path.join(self.install_dir, "uninstall.exe")), "done before it returned")

    # -- the user's data

    def put_user_data(self):
        os.makedirs(self.doc_folder, exist_ok=True)
        for name, data in USER_FILES.items():
            with open(os.path.join(self.doc_folder, name), "wb") as f:
                f.write(data)
        self.prefix.reg_set(PASSWORD_KEY, "inquiry", PASSWORD_VALUE)

    def assert_user_data_kept(self):
        for name, data in USER_FILES.items():
            with open(os.path.join(self.doc_folder, name), "rb") as f:
                self.assertEqual(f.read(), data, "%s changed" % name)
        self.assertEqual(self.prefix.reg_query(PASSWORD_KEY, "inquiry"), PASSWORD_VALUE)

    # -- the installed program, over the simulated radio

    def installed_program_is_the_simulated_one(self):
        """Whether the installed fernshade.exe is, byte for byte, the simulated program that
        start_installed_program put there (the two programs can have the same size)."""
        return filecmp.cmp(os.path.join(self.install_dir, "fernshade.exe"),
                           os.path.join(self.dist, "fernshade-sim.exe"), shallow=False)

    def start_installed_program(self, world=PHONE_HERE, **settings):
        exe = os.path.join(self.install_dir, "fernshade.exe")
        shutil.copyfile(os.path.join(self.dist, "fernshade-sim.exe"), exe)
        self.make_data_folder(settings=settings_record(**settings), favorites=CHOSEN)
        self.set_world(world)
        self.start_exe(exe, {"FERNSHADE_SIMWORLD": self.world_path, "FERNSHADE_SIMTRACE": self.trace_path})
        self.wait_main_window()
        self.wait_tray_icon()


class InstallTest(ShippingTestCase):

    def test_silent_install_puts_everything_in_place_and_logon_starts_the_first_run(self):
        self.assertFalse(os.path.exists(self.data_folder))
        self.install()

        self.assertEqual(files_under(self.install_dir), SHIPPED_FILES, "only what a user runs")
        self.assertFalse(pe_is_64bit(os.path.join(self.install_dir, "fernshade.exe")),
                         "the 32-bit program on 32-bit Windows")
        with open(os.path.join(self.install_dir, "dll", "keyblock.dll"), "rb") as f:
            self.assertEqual(f.read(2), b"MZ")
        self.assertEqual(files_under(self.data_folder), {"doc/Favorites.log"})
        self.assertEqual(os.path.getsize(os.path.join(self.doc_folder, "Favorites.log")), 0)

        with open(os.path.join(self.start_menu, SHORTCUT_NAME), "rb") as f:
            link = f.read()
        target = self.install_dir_windows + "\\fernshade.exe"
        self.assertTrue(target.encode("latin-1") in link or target.encode("utf-16-le") in link,
                        "the shortcut leads to the program")
        with open(os.path.join(self.start_menu, HELP_SHORTCUT_NAME), "rb") as f:
            link = f.read()
        target = self.install_dir_windows + "\\doc\\Help_Fernshade.chm"
        self.assertTrue(target.encode("latin-1") in link or target.encode("utf-16-le") in link,
                        "the help shortcut leads to the help file")

        exe = '"%s\\fernshade.exe"' % self.install_dir_windows
        self.assertEqual(reg_values(self.prefix, RUN_KEY).get(RUN_VALUE), exe)
        entry = reg_values(self.prefix, UNINSTALL_KEY)
        self.assertEqual(entry.get("DisplayName"), "Bluetooth PC Fernshade!")
        self.assertEqual(entry.get("DisplayVersion"), VERSION)
        self.assertEqual(entry.get("Publisher"), "The Fernshade project")
        self.assertRegex(entry.get("Comments", ""), r"^Copyright \(C\) 20\d\d The Fernshade project$")
        # The help link is a file address of the help file, which is there.
        help_link = entry.get("HelpLink", "")
        self.assertTrue(help_link.startswith("file:///"), help_link)
        help_path = help_link[len("file:///"):].replace("%20", " ").replace("/", "\\")
        self.assertEqual(help_path, self.install_dir_windows + "\\doc\\Help_Fernshade.chm")
        self.assertTrue(os.path.isfile(self.prefix.unix_path(help_path)))
        self.assertEqual(entry.get("DisplayIcon"), self.install_dir_windows + "\\fernshade.exe,0")
        self.assertEqual(entry.get("InstallLocation"), self.install_dir_windows)
        self.assertEqual(entry.get("UninstallString"), '"%s\\uninstall.exe"' % self.install_dir_windows)
        self.assertEqual(entry.get("QuietUninstallString"), '"%s\\uninstall.exe" /S' % self.install_dir_windows)
        size_kb = int(entry.get("EstimatedSize", "0"), 16)
        self.assertTrue(300 < size_kb < 8000, "EstimatedSize %d KB" % size_kb)

        # Sign-in: Wine's wineboot runs the per-user Run entries as Windows does at logon.
        self.prefix.wine(["wineboot"], timeout=60)
        dialog = self.wait_dialog(lambda v: "Thank you for choosing Fernshade!" in v["texts"],
                                  "the first-run password dialog", timeout=40)
        edits = sorted(dialog["edits"], key=lambda e: e["rect"][1])
        self.type_into(dialog, edits[0], "lily7")
        self.type_into(dialog, edits[1], "lily7")
        self.assertTrue(self.driver.click("Set Password...", hwnd=dialog["window"]["hwnd"]))
        self.close_message(self.wait_message("Password changed"))
        done = self.wait_dialog(lambda v: "Done" in v["buttons"], "the installation-finished window")
        self.assertTrue(self.driver.click("Done", hwnd=done["window"]["hwnd"]))
        self.wait_settings_field("FirstRun", 0)
        self.assertTrue(self.prefix.reg_query(PASSWORD_KEY, "inquiry"), "the first password is stored")
        self.assertEqual(self.count_log("FERNSHADE! STARTED"), 1)
        # The shipped program then finds no Bluetooth under Wine and says so.
        box = self.wait_dialog(lambda v: any(t.startswith("No PC Bluetooth solution") for t in v["texts"]),
                               "the no-Bluetooth message", timeout=15)
        self.assertTrue(self.driver.click("OK", hwnd=box["window"]["hwnd"]))

    def test_a_person_clicks_through_setup_and_the_program_starts_at_the_end(self):
        setup = self.start_setup()
        title = "Bluetooth PC Fernshade! %s Setup" % VERSION
        self.assertIsNotNone(self.driver.wait_window(timeout=30, visible=True, title_contains=title), "Setup's window")
        self.assertTrue(self.driver.click("Next >", timeout=10, title_contains=title))
        self.assertTrue(self.driver.click("Install", timeout=10, title_contains=title))
        # The last page offers to start the program, ticked.
        wait_for(lambda: self.driver.click("Finish", timeout=1, title_contains=title), 60,
                 "the last page's Finish", interval=0.5)
        self.assertEqual(setup.wait(timeout=30), 0)
        self.assertEqual(files_under(self.install_dir), SHIPPED_FILES)
        self.wait_dialog(lambda v: "Thank you for choosing Fernshade!" in v["texts"],
                         "the first run of the program Setup started", timeout=30)

    def test_install_over_an_earlier_one_keeps_the_data_and_mends_the_program(self):
        self.install()
        self.put_user_data()
        os.unlink(os.path.join(self.install_dir, "dll", "keyblock.dll"))

        self.assertEqual(self.run_setup("/S"), 0)
        self.assertEqual(files_under(self.install_dir), SHIPPED_FILES)
        self.assert_user_data_kept()
        self.assertEqual(files_under(self.data_folder), set("doc/" + n for n in USER_FILES))

    def test_install_into_a_folder_of_the_administrators_choice(self):
        chosen = "C:\\Tools\\PhoneGuard"
        self.assertEqual(self.run_setup("/S", "/D=" + chosen), 0)
        folder = self.prefix.unix_path(chosen)
        self.assertEqual(files_under(folder), SHIPPED_FILES)
        self.assertFalse(os.path.exists(self.install_dir))
        self.assertEqual(reg_values(self.prefix, RUN_KEY).get(RUN_VALUE), '"%s\\fernshade.exe"' % chosen)
        self.assertEqual(self.prefix.reg_query(UNINSTALL_KEY, "InstallLocation"), chosen)


class FolderOutsideTheCodePageTest(ShippingTestCase):
    """An English Windows whose user has a Cyrillic name: the profile, and with it the default
    install folder and the data folder, lie in folders that the ANSI code page (1252) cannot
    spell. A narrow path comes back with '?' there, which names nothing."""

    PROFILE = "C:\\users\\\u0416\u0430\u043d\u043d\u0430"  # Жанна
    # No blank: Wine would quote the argument, and Setup reads /D= only unquoted.
    FOLDER = PROFILE + "\\Programs\\Fernshade-\u0416"            # Fernshade-Ж

    def test_setup_into_a_folder_named_with_zhe_and_the_program_works_there(self):
        # English: the ANSI code page is 1252. Unix names are UTF-8, so Wine reads "Ж" on them.
        self.prefix.env.update({"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
        self.assertEqual(self.run_setup("/S", "/D=" + self.FOLDER), 0)
        folder = self.prefix.unix_path(self.FOLDER)
        self.assertEqual(files_under(folder), SHIPPED_FILES)
        # Over the simulated radio; every other file is the one Setup put there.
        exe = os.path.join(folder, "fernshade.exe")
        shutil.copyfile(os.path.join(self.dist, "fernshade-sim.exe"), exe)
        appdata = self.PROFILE + "\\AppData\\Roaming"
        self.data_folder = os.path.join(self.prefix.unix_path(appdata), "Bluetooth PC Fernshade")
        self.doc_folder = os.path.join(self.data_folder, "doc")
        self.make_data_folder(settings=settings_record(LockTimePhone=0, UnlockTimePhone=0), favorites=CHOSEN)
        self.set_world(PHONE_HERE)
        # The profile's folders as Windows gives them to each new process of the user.
        self.prefix.reg_set(r"HKCU\Volatile Environment", "APPDATA", appdata)
        self.start_exe(exe, {"FERNSHADE_SIMWORLD": self.world_path, "FERNSHADE_SIMTRACE": self.trace_path})
        # keyblock.dll is found: no "Unable to load keyblock dll", the program runs.
        self.wait_main_window(timeout=25)
        self.wait_tray_icon()
        self.assertEqual(self.count_log("FERNSHADE! STARTED"), 1, "the log is in the profile's data folder")

        self.set_world(PHONE_AWAY)
        self.wait_log_line("COMPUTER LOCKED", timeout=20)
        wait_for(lambda: (self.cover_window() or {}).get("visible"), 5, "the cover to show")
        self.set_world(PHONE_HERE)
        self.wait_log_line("COMPUTER UNLOCKED", timeout=15)
        wait_for(lambda: not (self.cover_window() or {}).get("visible"), 5, "the cover to go")

        # The help file opens from the settings window's page "Other", where it opens.
        self.assertTrue(self.driver.tray_menu(pick="&Settings..."), "could not choose Settings...")
        settings = wait_for(lambda: [w for w in self.driver.windows(visible=True, title=MESSAGE_TITLE,
                                                                    **{"class": DIALOG_CLASS})
                                     if any(c["class"] == "SysTabControl32"
                                            for c in self.driver.children(hwnd=w["hwnd"]) or [])],
                            10, "the settings window")[0]
        opens = sorted([c for c in self.driver.children(hwnd=settings["hwnd"]) or []
                        if c["title"] == "Open" and c["visible"]], key=lambda c: c["rect"][1])
        self.assertEqual(len(opens), 2, "Open for the log and for the help file")
        left, top, right, bottom = opens[1]["rect"]
        self.assertTrue(self.driver.call("mouse", "click", (left + right) // 2, (top + bottom) // 2)[0])
        wait_for(lambda: self.driver.windows(visible=True, **{"class": HELP_WINDOW_CLASS}), 20,
                 "the help window")
        self.assert_running()


class UninstallTest(ShippingTestCase):

    def test_uninstall_while_the_program_runs_removes_what_setup_made_and_nothing_else(self):
        self.install()
        self.put_user_data()
        # What is not Setup's: a file of the user's in the program folder, another program's
        # shortcut and start entry, and an administrator's policy value.
        with open(os.path.join(self.install_dir, "notes.txt"), "w") as f:
            f.write("mine\n")
        with open(os.path.join(self.start_menu, "Other.lnk"), "wb") as f:
            f.write(b"not ours")
        self.prefix.reg_set(RUN_KEY, "Other", "other.exe")
        admin_key, admin_value = POLICY_VALUES[1]
        self.prefix.reg_set(admin_key, admin_value, 1, kind="REG_DWORD")
        self.start_installed_program()

        self.quiet_uninstall()

        self.assertEqual(self.wait_exit(timeout=20), 0)
        self.assertEqual(self.count_log("FERNSHADE! EXIT"), 1, "the program was closed by its own Exit")
        self.assertEqual(files_under(self.install_dir), {"notes.txt"})
        self.assertFalse(os.path.exists(os.path.join(self.start_menu, SHORTCUT_NAME)))
        self.assertFalse(os.path.exists(os.path.join(self.start_menu, HELP_SHORTCUT_NAME)))
        self.assertTrue(os.path.exists(os.path.join(self.start_menu, "Other.lnk")))
        self.assertEqual(reg_values(self.prefix, RUN_KEY).get("Other"), "other.exe")
        self.assertNotIn(RUN_VALUE, reg_values(self.prefix, RUN_KEY))
        self.assertEqual(reg_values(self.prefix, UNINSTALL_KEY), {})
        self.assertEqual(self.prefix.reg_query(admin_key, admin_value), "0x1", "the administrator's value stays")
        self.assertTrue(os.path.isfile(os.path.join(self.doc_folder, "log.txt")))
        self.assertEqual(self.prefix.reg_query(PASSWORD_KEY, "inquiry"), PASSWORD_VALUE)

    def test_uninstall_puts_back_what_the_lock_of_a_program_ended_while_locked_switched(self):
        self.install()
        # Before the lock: one value an administrator set to 0, the other three absent.
        before_key, before_value = POLICY_VALUES[0]
        self.prefix.reg_set(before_key, before_value, 0, kind="REG_DWORD")
        # The phone away (a phone on the desk would unlock at once), no lock by absence yet.
        self.start_installed_program(world=PHONE_AWAY, LockTimePhone=9)
        self.pick("Lock")
        for key, value in POLICY_VALUES:
            self.wait_registry(key, value, "0x1")
        self.prefix.wine(["taskkill", "/f", "/im", "fernshade.exe"])  # the program dies, locked
        self.wait_exit(timeout=20)
        self.assertEqual(self.prefix.reg_query(before_key, before_value), "0x1")

        self.quiet_uninstall()
        self.assertEqual(self.prefix.reg_query(before_key, before_value), "0x0")
        for key, value in POLICY_VALUES[1:]:
            self.assertIsNone(self.prefix.reg_query(key, value), value)

    def first_run_of_the_installed_program(self):
        exe = os.path.join(self.install_dir, "fernshade.exe")
        shutil.copyfile(os.path.join(self.dist, "fernshade-sim.exe"), exe)
        os.makedirs(self.doc_folder, exist_ok=True)
        self.set_world(PHONE_HERE)
        self.start_exe(exe, {"FERNSHADE_SIMWORLD": self.world_path, "FERNSHADE_SIMTRACE": self.trace_path})
        dialog = self.wait_password_dialog(timeout=25)
        self.set_password(dialog, "lily7", "lily7")
        self.close_message(self.wait_message("Password changed"))
        done = self.wait_finished_window()
        self.assertTrue(self.driver.click("Done", hwnd=done["window"]["hwnd"]))
        self.wait_settings_field("FirstRun", 0)

    def set_desktop(self, values):
        for name, data in values.items():
            if data is None:
                self.prefix.wine(["reg", "delete", DESKTOP_KEY, "/v", name, "/f"], check=False)
            else:
                self.prefix.reg_set(DESKTOP_KEY, name, data)

    def desktop(self, names):
        return dict((name, self.prefix.reg_query(DESKTOP_KEY, name)) for name in names)

    def first_run_then_removal(self, before, user_change, after):
        """The desktop values `before` Setup, the first run, what the user changes after it,
        and what the silent removal leaves: `after`."""
        self.set_desktop(before)
        self.install()
        self.first_run_of_the_installed_program()
        self.assertEqual(self.desktop(before), {"AutoEndTasks": "1", "ScreenSaverIsSecure": "0"},
                         "what the first run sets")
        self.set_desktop(user_change)
        self.quiet_uninstall()
        self.assertEqual(self.wait_exit(timeout=20), 0)
        self.assertEqual(self.desktop(before), after)
        self.assertEqual(reg_values(self.prefix, FIRST_RUN_RECORD_KEY), {}, "the record is used up")

    def test_removal_puts_back_what_the_first_run_changed(self):
        self.first_run_then_removal(before={"AutoEndTasks": "0", "ScreenSaverIsSecure": "1"}, user_change={},
                                    after={"AutoEndTasks": "0", "ScreenSaverIsSecure": "1"})

    def test_a_value_that_was_missing_goes_again_and_one_the_user_changed_since_stays(self):
        self.first_run_then_removal(before={"AutoEndTasks": None, "ScreenSaverIsSecure": "1"},
                                    user_change={"ScreenSaverIsSecure": None},
                                    after={"AutoEndTasks": None, "ScreenSaverIsSecure": None})

    def test_a_silent_uninstall_returns_its_exit_code_when_done(self):
        self.install()
        self.start_installed_program(Access=1)
        uninstall = subprocess.Popen(["timeout", "-k", "5", str(SETUP_TIMEOUT)] + self.quiet_uninstall_command(),
                                     env=self.prefix.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.answer_access_prompt(None)  # the owner is not there: Cancel
        self.assertEqual(uninstall.wait(timeout=60), EXIT_PROGRAM_RUNNING, "the uninstall says it could not close it")
        self.assert_running()
        self.assertEqual(files_under(self.install_dir), SHIPPED_FILES, "nothing was removed")
        self.assertIsNotNone(self.prefix.reg_query(UNINSTALL_KEY, "DisplayName"))

    def test_with_the_box_ticked_the_data_and_password_go_too(self):
        self.install()
        self.put_user_data()
        uninstaller = subprocess.Popen(
            ["timeout", "-k", "5", str(SETUP_TIMEOUT), "wine", os.path.join(self.install_dir, "uninstall.exe")],
            env=self.prefix.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The caption gains a word per page: match its start.
        title = "Bluetooth PC Fernshade! Uninstall"
        self.assertIsNotNone(self.driver.wait_window(timeout=30, visible=True, title_contains=title),
                             "the uninstaller's window")
        box = "Also remove my settings, chosen phones, security log and password"
        self.assertTrue(self.driver.click(box, timeout=10, title_contains=title))
        self.assertTrue(self.driver.click("Uninstall", title_contains=title))
        # Close is there from the start of the uninstall, greyed until it has finished.
        wait_for(lambda: self.driver.click("Close", timeout=1, title_contains=title), 30,
                 "the uninstall to finish and Close to be clicked", interval=0.5)
        self.assertTrue(self.driver.wait_window_gone(timeout=20, title_contains=title))
        uninstaller.wait(timeout=30)
        wait_for(lambda: not os.path.exists(self.install_dir), 30, "the program folder to go")
        self.assertFalse(os.path.exists(self.data_folder))
        self.assertIsNone(self.prefix.reg_query(PASSWORD_KEY, "inquiry"))
        self.assertEqual(reg_values(self.prefix, UNINSTALL_KEY), {})


class RunningCopyTest(ShippingTestCase):

    def test_a_copy_guarded_by_its_password_is_closed_only_by_its_owner(self):
        self.install()
        self.start_installed_program(Access=1)

        setup = self.start_setup("/S")
        self.answer_access_prompt(None)  # the owner is not there: Cancel
        self.assertEqual(setup.wait(timeout=60), EXIT_PROGRAM_RUNNING, "Setup gives up, changing nothing")
        self.assert_running()
        self.assertTrue(self.installed_program_is_the_simulated_one(), "the running copy was not replaced")

        setup = self.start_setup("/S")
        self.answer_access_prompt(FALLBACK_PASSWORD)
        self.assertEqual(setup.wait(timeout=90), 0)
        self.assertEqual(self.wait_exit(timeout=20), 0)
        self.assertEqual(self.count_log("FERNSHADE! EXIT"), 1)
        self.assertFalse(self.installed_program_is_the_simulated_one(), "the program was replaced")


class UpgradeTest(ShippingTestCase):

    def test_a_silent_upgrade_starts_the_new_program_when_the_old_one_ran(self):
        self.install()
        self.start_installed_program()

        self.assertEqual(self.run_setup("/S"), 0)
        self.assertEqual(self.wait_exit(timeout=20), 0, "the old program was closed")
        self.assertFalse(self.installed_program_is_the_simulated_one(), "the program was replaced")
        # The new, shipped program runs: under Wine it finds no Bluetooth and says so.
        box = self.wait_dialog(lambda v: any(t.startswith("No PC Bluetooth solution") for t in v["texts"]),
                               "the new program's no-Bluetooth message", timeout=30)
        self.assertTrue(self.driver.click("OK", hwnd=box["window"]["hwnd"]))

    def test_a_silent_upgrade_starts_nothing_when_the_program_did_not_run(self):
        self.install()
        self.assertEqual(self.run_setup("/S"), 0)
        self.assert_stays(lambda: not self.driver.windows(**{"class": "Fernshade.frmMain"}), 8,
                          "no program started")


class DataFolderTest(TrayTestCase):

    def test_the_program_creates_a_missing_data_folder_and_keeps_its_first_run(self):
        self.assertFalse(os.path.exists(self.data_folder))
        self.start_program(world=PHONE_HERE, data_folder=False)
        # No phone file yet either: the program says so, as at any first start without one.
        self.close_message(self.wait_message("Error reading favorite file!", timeout=25))
        dialog = self.wait_dialog(lambda v: "Thank you for choosing Fernshade!" in v["texts"],
                                  "the first-run password dialog", timeout=25)
        self.assertTrue(os.path.isdir(self.doc_folder))
        edits = sorted(dialog["edits"], key=lambda e: e["rect"][1])
        self.type_into(dialog, edits[0], "lily7")
        self.type_into(dialog, edits[1], "lily7")
        self.assertTrue(self.driver.click("Set Password...", hwnd=dialog["window"]["hwnd"]))
        self.close_message(self.wait_message("Password changed"))
        done = self.wait_dialog(lambda v: "Done" in v["buttons"], "the installation-finished window")
        self.assertTrue(self.driver.click("Done", hwnd=done["window"]["hwnd"]))
        self.wait_settings_field("FirstRun", 0)
        self.assertEqual(self.count_log("FERNSHADE! STARTED"), 1, "the start is logged in the new folder")


class Wine64Test(ShippingTestCase):

    def test_the_64_bit_program_is_installed_on_64_bit_windows(self):
        with self.prefix64() as (prefix64, env):
            appdata = run(["wine", "cmd", "/c", "echo", "%LOCALAPPDATA%"], env=env).stdout.decode().strip()
            folder = os.path.join(prefix64, "drive_c",
                                  *[p for p in appdata.partition(":")[2].split("\\") if p],
                                  "Programs", "Bluetooth PC Fernshade")
            proc = run(["wine", INSTALLER, "/S"], env=env, timeout=SETUP_TIMEOUT, check=False)
            self.assertEqual(proc.returncode, 0)
            self.assertEqual(files_under(folder), SHIPPED_FILES)
            self.assertTrue(pe_is_64bit(os.path.join(folder, "fernshade.exe")))
            self.assertTrue(pe_is_64bit(os.path.join(folder, "dll", "keyblock.dll")))


if __name__ == "__main__":
    unittest.main()
