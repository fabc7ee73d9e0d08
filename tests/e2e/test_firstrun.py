"""The very first run, from a data folder as the installer leaves it (doc\\ with an empty
Favorites.log and no settings.txt): the first password is set, the installation-finished
window is closed with Done, and the program then runs with that password."""

import os
import unittest

from harness import wait_for
from tray_support import CHOSEN, FALLBACK_PASSWORD, PHONE_AWAY, TrayTestCase

DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
NEW_PASSWORD = "lily7"
FINISHED_TEXT = ("To select the phone and configure Bluetooth PC Fernshade!, please right click on the yellow "
                 "lock icon at the bottom right and choose settings.\r\n\r\n"
                 "The icon might appeare after this windows is closed.\r\n\r\n")


class FirstRunTest(TrayTestCase):

    def start_first_run(self, world="radio 1\n", favorites=""):
        self.start_program(world=world, settings=None, favorites=favorites)
        self.assertFalse(os.path.exists(os.path.join(self.doc_folder, "settings.txt")))
        # The program sleeps 5 s at start before it loads its settings.
        return self.wait_password_dialog(timeout=25)

    def wait_password_dialog(self, timeout=10):
        return self.wait_dialog(lambda v: "Thank you for choosing Fernshade!" in v["texts"], "first-run password dialog",
                                timeout)

    def set_password(self, dialog, new, confirm):
        """Types both texts and presses Set Password...; returns the message box that answers."""
        edits = sorted(dialog["edits"], key=lambda e: e["rect"][1])  # Password: above Confirm password:
        self.assertEqual(len(edits), 2)
        self.type_into(dialog, edits[0], new)
        self.type_into(dialog, edits[1], confirm)
        self.assertTrue(self.driver.click("Set Password...", hwnd=dialog["window"]["hwnd"]))

    def boxes_emptied(self, dialog):
        return all(self.edit_text(dialog, e) == "" for e in dialog["edits"])

    def wait_finished_window(self, timeout=10):
        return self.wait_dialog(lambda v: "Done" in v["buttons"], "installation-finished window", timeout)

    def finish_first_run(self, password, **kw):
        dialog = self.start_first_run(**kw)
        self.set_password(dialog, password, password)
        self.close_message(self.wait_message("Password changed"))
        done = self.wait_finished_window()
        self.assertTrue(self.driver.click("Done", hwnd=done["window"]["hwnd"]))
        self.assertTrue(self.driver.wait_window_gone(timeout=5, hwnd=done["window"]["hwnd"]))
        self.wait_settings_field("FirstRun", 0)

    def test_first_password_is_checked_then_installation_finishes(self):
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
        self.assertEqual(len(self.settings_bytes()), 90)
        self.assertEqual((self.settings_field("OperationMode"), self.settings_field("BluetoothAccess")), (0, 1))
        self.wait_registry(DESKTOP_KEY, "AutoEndTasks", "1")
        self.assertTrue(self.no_dialog(), "no further window after Done")
        self.assertEqual(len(self.driver.tray_icons()), 1)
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
