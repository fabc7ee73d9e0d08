"""What the program keeps between runs, seen from outside: settings.txt after the first run and
after a damaged file, protection switched off and remembered, and the security log's lines."""

import datetime
import os
import re
import unittest

from harness import (MAIN_WINDOW_CLASS, MESSAGE_TITLE, ProgramTestCase, parse_settings_record,
                     settings_record, sim_world, wait_for)

DESKTOP = r"HKCU\Control Panel\Desktop"
INTERNATIONAL = r"HKCU\Control Panel\International"
PASSWORD_KEY = r"HKCU\Software\VB and VBA Program Settings\Fernshade\1"
FIRST_PASSWORD = "Orchid 7"
WORLD = sim_world()


class StoresTestCase(ProgramTestCase):

    def start(self, **kw):
        kw.setdefault("favorites", "")
        self.start_program(world=WORLD, **kw)
        self.wait_main_window()
        self.wait_tray_icon()

    def exit_program(self):
        self.assertTrue(self.driver.tray_menu(pick="&Exit"), "could not choose Exit")
        self.wait_exit(timeout=15)
        self.wait_no_tray_icon()

    def count_log(self, text):
        return sum(1 for line in self.log_lines() if line.endswith("-> " + text))

    def first_run_windows(self):
        return [w for w in self.driver.windows(visible=True, title=MESSAGE_TITLE)
                if w["class"] != MAIN_WINDOW_CLASS]

    def get_through_first_run(self, timeout=40, finished=None):
        """Answers the first-run windows as a new user would, until settings.txt holds its one
        record (or `finished()`). Returns what was met: "password" for the password dialog,
        "done" for the closing window, and the texts of message boxes."""
        met = []
        finished = finished or (lambda: (self.settings_bytes() or b"").__len__() == 90)

        def fill_in(window, edits):
            for edit in edits[:2]:
                left, top, right, bottom = edit["rect"]
                self.driver.call("mouse", "click", (left + right) // 2, (top + bottom) // 2)
                # Type once the caret is there, as a person would see it.
                wait_for(lambda: (self.driver.foreground() or {}).get("focus") == edit["hwnd"], 5,
                         "the caret in the password box")
                self.assertTrue(self.driver.keys("text:" + FIRST_PASSWORD))
            wait_for(lambda: [c["title"] for c in self.driver.children(hwnd=window["hwnd"]) or []
                              if c["class"].lower() == "edit" and c["visible"]][:2] == [FIRST_PASSWORD] * 2,
                     5, "the password typed twice")
            self.assertTrue(self.driver.click("Set Password...", hwnd=window["hwnd"]))

        def step():
            windows = self.first_run_windows()
            if not windows and finished():
                return True
            for window in windows:
                controls = [c for c in self.driver.children(hwnd=window["hwnd"]) or [] if c["visible"]]
                captions = [c["title"] for c in controls]
                edits = [c for c in controls if c["class"].lower() == "edit"]
                # Once the password is set, its button is disabled while "Password changed" shows.
                set_password = [c for c in controls if c["title"] == "Set Password..." and c["enabled"]]
                if "Set Password..." in captions and len(edits) >= 2:
                    if set_password:
                        met.append("password")
                        fill_in(window, edits)
                elif "Done" in captions:
                    met.append("done")
                    self.assertTrue(self.driver.click("Done", hwnd=window["hwnd"]))
                elif "OK" in captions:  # a message box
                    met.append("\n".join(c["title"] for c in controls if c["class"].lower() == "static"
                                         and c["title"]))
                    self.assertTrue(self.driver.click("OK", hwnd=window["hwnd"]))
            return False

        wait_for(step, timeout, "the first run to end with a 90-byte settings.txt", interval=0.3)
        if met:
            # The first-run windows are there: the password must have been set through them.
            self.assertEqual(met, ["password", "Password changed", "done"])
            self.assertIsNotNone(self.prefix.reg_query(PASSWORD_KEY, "inquiry"), "the new password is stored")
        return met

    def wait_settings_loaded(self):
        """The tray menu's check marks come from the settings: one of the two when they are read."""
        def loaded():
            items = self.menu_items()
            return items["&Activate"]["checked"] != items["&Inactivate"]["checked"] and items
        return wait_for(loaded, 15, "the settings to be read", interval=0.3)


class SettingsFileTest(StoresTestCase):

    def test_first_run_from_an_empty_data_folder(self):
        self.prefix.reg_set(DESKTOP, "ScreenSaverIsSecure", "1")
        self.start(settings=None)
        self.get_through_first_run()

        data = self.settings_bytes()
        self.assertEqual(len(data), 90)
        record = parse_settings_record(data)
        self.assertEqual((record["FirstRun"], record["OperationMode"], record["BluetoothAccess"]), (0, 0, 1))
        self.assertEqual(record, parse_settings_record(settings_record()), "the defaults, with FirstRun 0")
        self.wait_registry(DESKTOP, "AutoEndTasks", "1")
        self.wait_registry(DESKTOP, "ScreenSaverIsSecure", "0")
        # The side files are not made until the user applies settings.
        self.assertEqual(sorted(os.listdir(self.doc_folder)), ["Favorites.log", "log.txt", "settings.txt"])

        items = self.wait_settings_loaded()
        self.assertTrue(items["&Activate"]["checked"], "protection is on after the first run")
        self.assertTrue(items["&Lock"]["enabled"])
        self.assert_running()

    def test_oversized_file_is_mended_and_the_first_run_not_repeated(self):
        oversized = settings_record(LockTimePhone=3, Active=0) + b"\xab" * 30
        self.start(settings=oversized)
        self.get_through_first_run()
        data = self.settings_bytes()
        self.assertEqual(len(data), 90, "the record is all the file holds")
        # A file of another length is not a record: its contents were not taken.
        self.assertEqual(parse_settings_record(data), parse_settings_record(settings_record()))
        self.wait_registry(DESKTOP, "AutoEndTasks", "1")
        self.exit_program()

        # The user changes what the first run set; a second first run would set it again.
        self.prefix.reg_set(DESKTOP, "AutoEndTasks", "0")
        self.start()
        self.wait_settings_loaded()
        self.assert_stays(lambda: not self.first_run_windows() and self.settings_bytes() == data, 2,
                          "no first run at the second start")
        self.assertEqual(self.prefix.reg_query(DESKTOP, "AutoEndTasks"), "0")
        self.assertEqual(self.count_log("FERNSHADE! STARTED"), 2)

    def test_inactivate_is_saved_and_the_next_start_is_inactive(self):
        before = settings_record(LockTimePhone=3, UnlockTimePhone=2, LogonSecurity=1, LogonAttempts=4,
                                 Background=1, TurnOffMonitor=1, Inquiry=1)
        expected_off = parse_settings_record(before)
        expected_off["Active"] = 0
        self.start(settings=before)
        items = self.wait_settings_loaded()
        self.assertEqual(self.menu_states(items), {"&Activate": (False, True), "&Inactivate": (True, False),
                                                   "&Lock": (True, False)})

        self.assertTrue(self.driver.tray_menu(pick="&Inactivate"), "could not choose Inactivate")
        self.wait_log_line("FERNSHADE! INACTIVATED")
        wait_for(lambda: parse_settings_record(self.settings_bytes()) == expected_off, 5,
                 "settings.txt with Active 0 and nothing else changed")
        self.assertEqual(self.menu_states(), self.INACTIVE_MENU)
        self.exit_program()

        self.start()
        self.assertEqual(self.menu_states(self.wait_settings_loaded()), self.INACTIVE_MENU)
        self.assertEqual(self.count_log("FERNSHADE! INACTIVATED"), 1)

        self.assertTrue(self.driver.tray_menu(pick="&Activate"), "could not choose Activate")
        self.wait_log_line("FERNSHADE! ACTIVATED")
        wait_for(lambda: parse_settings_record(self.settings_bytes()) == parse_settings_record(before), 5,
                 "settings.txt with Active 1 again")
        self.assertEqual(self.menu_states(), {"&Activate": (False, True), "&Inactivate": (True, False),
                                              "&Lock": (True, False)})

    # caption: (enabled, checked)
    INACTIVE_MENU = {"&Activate": (True, False), "&Inactivate": (False, True), "&Lock": (False, False)}

    def menu_states(self, items=None):
        items = items or self.menu_items()
        return dict((c, (items[c]["enabled"], items[c]["checked"])) for c in ("&Activate", "&Inactivate", "&Lock"))


class SecurityLogTest(StoresTestCase):

    LINE = re.compile(r"(\d\d)-(\d\d)-(\d{4}) (\d\d):(\d\d):(\d\d) -> (.*)")

    def test_log_lines_are_dated_in_the_users_format_and_appended(self):
        # Day-month-year and a 24-hour clock, so that a line shows whose format it follows.
        self.prefix.reg_set(INTERNATIONAL, "sShortDate", "dd-MM-yyyy")
        self.prefix.reg_set(INTERNATIONAL, "sTimeFormat", "HH:mm:ss")
        earlier = "14-03-2009 10:22:05 -> COMPUTER LOCKED\r\n"
        self.make_data_folder(side_files={"log.txt": earlier})
        began = datetime.datetime.now().replace(microsecond=0)
        self.start(settings=settings_record())
        self.exit_program()
        self.wait_log_line("FERNSHADE! EXIT")
        ended = datetime.datetime.now()

        text = self.log_text()
        self.assertTrue(text.startswith(earlier), "the log is appended to")
        self.assertTrue(text.endswith("\r\n"))
        lines = text[len(earlier):].split("\r\n")[:-1]
        self.assertEqual([self.event(l) for l in lines], ["FERNSHADE! STARTED", "FERNSHADE! EXIT"])
        for line in lines:
            match = self.LINE.fullmatch(line)
            day, month, year, hour, minute, second = (int(g) for g in match.groups()[:6])
            when = datetime.datetime(year, month, day, hour, minute, second)
            self.assertTrue(began - datetime.timedelta(seconds=2) <= when <= ended,
                            "%s is not the time of writing (%s to %s)" % (line, began, ended))

    def event(self, line):
        match = self.LINE.fullmatch(line)
        self.assertIsNotNone(match, "not a log line of date, time, ' -> ' and text: %r" % line)
        return match.group(7)


if __name__ == "__main__":
    unittest.main()
