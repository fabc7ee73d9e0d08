"""What the program keeps between runs, seen from outside: settings.txt after a damaged file,
protection switched off and on, remembered across starts, and reported when settings.txt cannot be
written, and the security log's lines. settings.txt after a first run from an empty data folder is
checked in test_firstrun."""

import datetime
import os
import re
import subprocess
import unittest

from harness import parse_settings_record, settings_record, sim_world, wait_for
from tray_support import (ACTIVE_MENU, CHOSEN, CLOSED_PADLOCK, INACTIVE_MENU, OPEN_PADLOCK, PHONE_HERE,
                          TrayTestCase)

DESKTOP = r"HKCU\Control Panel\Desktop"
INTERNATIONAL = r"HKCU\Control Panel\International"
FIRST_PASSWORD = "Orchid 7"
WORLD = sim_world()


class StoresTestCase(TrayTestCase):

    def start(self, world=WORLD, **kw):
        kw.setdefault("favorites", "")
        self.start_program(world=world, **kw)
        self.wait_main_window()
        self.wait_tray_icon()

    def exit_program(self):
        self.assertTrue(self.driver.tray_menu(pick="&Exit"), "could not choose Exit")
        self.wait_exit(timeout=15)
        self.wait_no_tray_icon()

    def wait_settings_loaded(self):
        """The tray menu's check marks come from the settings: one of the two when they are
        read. Returns the menu's states."""
        def loaded():
            states = self.menu_states()
            return states["&Activate"][1] != states["&Inactivate"][1] and states
        return wait_for(loaded, 15, "the settings to be read", interval=0.3)


class SettingsFileTest(StoresTestCase):

    def test_oversized_file_is_mended_and_the_first_run_not_repeated(self):
        oversized = settings_record(LockTimePhone=3, Active=0) + b"\xab" * 30
        self.finish_first_run(FIRST_PASSWORD, world=WORLD, settings=oversized)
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
        self.assert_stays(lambda: self.no_dialog() and self.settings_bytes() == data, 2,
                          "no first run at the second start")
        self.assertEqual(self.prefix.reg_query(DESKTOP, "AutoEndTasks"), "0")
        self.assertEqual(self.count_log("FERNSHADE! STARTED"), 2)

    def test_inactivate_and_activate_are_shown_saved_and_remembered(self):
        before = settings_record(LockTimePhone=3, UnlockTimePhone=2, LogonSecurity=1, LogonAttempts=4,
                                 Background=1, TurnOffMonitor=1, Inquiry=1)
        expected_off = parse_settings_record(before)
        expected_off["Active"] = 0
        # A chosen phone in range: Activate shows the closed padlock, and nothing locks.
        self.start(world=PHONE_HERE, settings=before, favorites=CHOSEN)
        self.assertEqual(self.wait_settings_loaded(), ACTIVE_MENU)
        self.wait_icon(CLOSED_PADLOCK)

        self.pick("&Inactivate")
        self.wait_count_log("FERNSHADE! INACTIVATED", 1)
        self.wait_icon(OPEN_PADLOCK)
        wait_for(lambda: parse_settings_record(self.settings_bytes()) == expected_off, 5,
                 "settings.txt with Active 0 and nothing else changed")
        self.wait_menu_states(INACTIVE_MENU)
        self.exit_program()

        self.start(world=PHONE_HERE, favorites=CHOSEN)
        self.assertEqual(self.wait_settings_loaded(), INACTIVE_MENU)
        self.assertEqual(self.count_log("FERNSHADE! INACTIVATED"), 1)

        self.pick("&Activate")
        self.wait_count_log("FERNSHADE! ACTIVATED", 1)
        self.wait_icon(CLOSED_PADLOCK)
        wait_for(lambda: parse_settings_record(self.settings_bytes()) == parse_settings_record(before), 5,
                 "settings.txt with Active 1 again")
        self.wait_menu_states(ACTIVE_MENU)
        self.assertEqual(self.count_log("COMPUTER LOCKED"), 0)
        self.assertTrue(self.no_dialog(), "no password was asked for")
        self.assert_running()

    def test_a_settings_file_that_cannot_be_written_is_reported(self):
        before = settings_record(LockTimePhone=3)
        self.start(settings=before)
        self.wait_settings_loaded()
        # Not even root may write an immutable file.
        path = os.path.join(self.doc_folder, "settings.txt")
        subprocess.run(["chattr", "+i", path], check=True)
        self.addCleanup(subprocess.run, ["chattr", "-i", path], check=False)

        self.pick("&Inactivate")
        box = self.message_box()
        windows_path = self.state["appdata"] + "\\Bluetooth PC Fernshade\\doc\\settings.txt"
        self.assertEqual(box["text"], "The settings could not be saved in\r\n" + windows_path +
                         "\r\n\r\nProtection has been switched as you asked, but the next start may use the "
                         "previous setting.")
        self.assertEqual(box["buttons"], ["OK"])
        self.answer_message_box("OK")
        self.assertEqual(self.count_log("FERNSHADE! INACTIVATED"), 1)
        self.assertEqual(self.menu_states(), INACTIVE_MENU, "switched off as asked")
        self.assertEqual(self.settings_bytes(), before)
        self.assert_running()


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
