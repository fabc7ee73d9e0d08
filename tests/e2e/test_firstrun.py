"""The very first run, from a data folder as the installer leaves it (doc\\ with an empty
Favorites.log and no settings.txt): the first password is set, the installation-finished
window is closed with Done, settings.txt then holds the defaults and the desktop values are set,
and the program runs with that password."""

import os
import unittest

from harness import parse_settings_record, settings_record, wait_for
from tray_support import ACTIVE_MENU, CHOSEN, FALLBACK_PASSWORD, PHONE_AWAY, TrayTestCase

DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
NEW_PASSWORD = "lily7"
FINISHED_TEXT = ("To select the phone and configure Bluetooth PC Fernshade!, please right click on the yellow "
                 "lock icon at the bottom right and choose settings.\r\n\r\n"
                 "The icon might appeare after this windows is closed.\r\n\r\n")


class FirstRunTest(TrayTestCase):

    def test_first_password_is_checked_then_installation_finishes(self):
        self.prefix.reg_set(DESKTOP_KEY, "ScreenSaverIsSecure", "1")
        dialog = self.start_first_run()
        for text in ("Before you can use Fernshade! you must enter a", "password.", "Password:", "Confirm password:"):
            self.assertIn(text, dialog["texts"])
        self.assertIn("Set Password...", dialog["buttons"])

        refusals = [
            ("lily", "", "Incorrect new password"),
            ("", "lily", "Incorrect new password"),
            ("lily", "Lily", "Password and confirm password is not equal"),
        ]
        for new, confirm, message in refusals:
            with self.subTest(new=new, confirm=confirm):
                self.set_password(dialog, new, confirm)
                self.close_message(self.wait_message(message))
                self.assertEqual(self.wait_password_dialog()["window"]["hwnd"], dialog["window"]["hwnd"],
                                 "the dialog stays")
                wait_for(lambda: self.boxes_emptied(dialog), 5, "both boxes emptied")
        self.assertEqual(self.settings_bytes(), b"", "settings.txt is created empty and not yet written")

        self.set_password(dialog, NEW_PASSWORD, NEW_PASSWORD)
        self.close_message(self.wait_message("Password changed"))
        self.assertTrue(self.driver.wait_window_gone(timeout=5, hwnd=dialog["window"]["hwnd"]),
                        "the password dialog is gone")

        done = self.wait_finished_window()
        self.assertEqual([t for t in done["texts"] if t.startswith("To select")], [FINISHED_TEXT])
        self.assertIn("Launch Help file!", done["texts"])
        self.assertEqual(self.settings_bytes(), b"", "nothing is written before Done")
        self.assertTrue(self.driver.click("Done", hwnd=done["window"]["hwnd"]))
        self.assertTrue(self.driver.wait_window_gone(timeout=5, hwnd=done["window"]["hwnd"]))

        self.wait_settings_field("FirstRun", 0)
        record = parse_settings_record(self.settings_bytes())
        self.assertEqual((record["FirstRun"], record["OperationMode"], record["BluetoothAccess"]), (0, 0, 1))
        self.assertEqual(record, parse_settings_record(settings_record()), "the defaults, with FirstRun 0")
        self.wait_registry(DESKTOP_KEY, "AutoEndTasks", "1")
        self.wait_registry(DESKTOP_KEY, "ScreenSaverIsSecure", "0")
        # The side files are not made until the user applies settings.
        self.assertEqual(sorted(os.listdir(self.doc_folder)), ["Favorites.log", "log.txt", "settings.txt"])
        self.assertTrue(self.no_dialog(), "no further window after Done")
        self.assertEqual(len(self.driver.tray_icons()), 1)
        self.wait_menu_states(ACTIVE_MENU)  # protection is on after the first run
        self.assert_running()

    def test_new_password_unlocks_the_cover_at_once(self):
        # With no phone chosen the cover would give way at once (no phone counts as near): the
        # user's phone is chosen and away, and the absence delay of a first run is 48 s.
        self.finish_first_run(NEW_PASSWORD, world=PHONE_AWAY, favorites=CHOSEN)
        self.pick("&Lock")
        self.wait_locked(timeout=5)

        self.type_on_cover(FALLBACK_PASSWORD)
        self.wait_count_log("FERNSHADE! PASSWORD FAILED", 1)
        wait_for(lambda: self.cover_password_box()["title"] == "", 5, "the password box emptied")
        self.assertIsNotNone(self.cover(), "the old fallback password no longer unlocks")

        self.type_on_cover(NEW_PASSWORD)
        self.wait_count_log("COMPUTER UNLOCKED", 1)
        wait_for(lambda: self.cover() is None, 5, "the cover to go")
        self.assertEqual(self.count_log("FERNSHADE! PASSWORD FAILED"), 1)
        self.assert_running()


if __name__ == "__main__":
    unittest.main()
