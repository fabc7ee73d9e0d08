"""The settings window as a user meets it, opened from the tray menu: its pages, editing each
kind of control, Cancel, OK and Apply with what reaches settings.txt and the side files, the
corrections of out-of-range values, the lock slider changing how long the phone may be away,
the password change, the close box, the log and help buttons, and a save that fails."""

import os
import shutil
import unittest

from harness import DIALOG_CLASS, MESSAGE_TITLE, parse_settings_record, settings_record, wait_for
from tray_support import CHOSEN, FALLBACK_PASSWORD, PHONE_AWAY, PHONE_HERE, TrayTestCase

# Control ids of the settings window.
TABS = 1002
LB_BLUETOOTH_STACK, LABEL30 = 1010, 1014
SL_LOCK, CMB_INACTIVITY_PHONE = 1020, 1022
OP_BACK1, OP_BACK2, OP_BACK4, TXT_PATH = 1030, 1031, 1032, 1033
CH_MONITOR, TXT_LOCK = 1035, 1039
TXT_OLD, TXT_NEW, TXT_CONFIRM = 1060, 1061, 1062
CMB_LOGON_SECURITY = 1065
APPLY = 1001
# A control that is shown only on each page, in page order.
PAGE_MARK = [LABEL30, SL_LOCK, TXT_LOCK, TXT_OLD, None]
PAGE_NAMES = ["Find Phone", "Phone Settings", "Lock Screen", "Security Settings", "Other"]
LOG_TEXT = "Fernshade! loggs all relevant security information."

SIDE_FILES = {"Sound.log": "C:\\sounds\\bell.wav\r\n", "ActionLock.log": "lock.cmd\r\n",
              "Background.log": "C:\\pictures\\sea.jpg\r\n"}
STORED = dict(Active=1, LockTimePhone=7, LockInactivityPhone=25, LogonAttempts=4, TurnOffMonitor=0,
              Background=2)


class SettingsTestCase(TrayTestCase):

    def start_settings_test(self, world=PHONE_HERE, side_files=SIDE_FILES, **settings):
        self.start_program(world=world, settings=settings_record(**settings), favorites=CHOSEN,
                           side_files=side_files)
        self.wait_main_window()
        self.wait_tray_icon()
        self.addCleanup(self._pages_on_failure)

    # -- the window

    def settings_window(self):
        for window in self.driver.windows(visible=True, title=MESSAGE_TITLE, **{"class": DIALOG_CLASS}):
            controls = self.driver.children(hwnd=window["hwnd"]) or []
            if any(c["class"] == "SysTabControl32" for c in controls):
                return window
        return None

    def open_settings(self, password=None):
        self.pick("&Settings...")
        if password is not None:
            self.answer_access_prompt(password)
        self.window = wait_for(self.settings_window, 10, "the settings window")
        return self.window

    def all_controls(self):
        return self.driver.children(hwnd=self.window["hwnd"]) or []

    def controls(self):
        """The window's own controls by id (a list box's inner edit box is left out)."""
        found = {}
        for c in self.all_controls():
            if c["class"].lower() == "edit" and c["id"] == 1001:
                continue
            found.setdefault(c["id"], c)
        return found

    def control(self, control_id):
        c = self.controls().get(control_id)
        self.assertIsNotNone(c, "control %d" % control_id)
        return c

    def text_of(self, control_id):
        return self.control(control_id)["title"]

    def shown_page(self):
        every = self.all_controls()
        for page, mark in enumerate(PAGE_MARK):
            if mark is not None and any(c["id"] == mark and c["visible"] for c in every):
                return page
        return 4 if any(c["title"] == LOG_TEXT and c["visible"] for c in every) else None

    def show_page(self, page):
        """Ctrl+Tab from page to page, as the keyboard user does."""
        for _ in range(5):
            if self.shown_page() == page:
                return
            self.assertTrue(self.driver.keys("ctrl+tab"))
            wait_for(lambda: self.shown_page() is not None, 5, "a page")
        self.assertEqual(self.shown_page(), page, "page %s" % PAGE_NAMES[page])

    def click_control(self, control_id, dx=None):
        c = self.control(control_id)
        left, top, right, bottom = c["rect"]
        x = left + dx if dx is not None else (left + right) // 2
        self.driver.call("mouse", "click", x, (top + bottom) // 2)

    def set_box(self, control_id, text):
        """Replaces the text of an edit box or a list's box by typing."""
        self.click_control(control_id, dx=8)
        self.assertTrue(self.driver.keys("end", "shift+home", *(["text:" + text] if text else ["del"])))
        wait_for(lambda: self.text_of(control_id) == text, 5, "%r in control %d" % (text, control_id))

    def apply_enabled(self):
        return self.control(APPLY)["enabled"]

    def press(self, caption):
        self.assertTrue(self.driver.click(caption, hwnd=self.window["hwnd"]), "could not press %s" % caption)

    def wait_hidden(self):
        self.assertTrue(self.driver.wait_window_gone(timeout=10, hwnd=self.window["hwnd"], visible=True),
                        "the settings window stayed")

    def wait_box(self):
        """A message box over the settings window: (window, its text)."""
        def probe():
            return [w for w in self.driver.windows(visible=True, title=MESSAGE_TITLE, **{"class": DIALOG_CLASS})
                    if w["hwnd"] != self.window["hwnd"]]
        box = wait_for(probe, 15, "a message box")[0]
        texts = [c["title"] for c in self.driver.children(hwnd=box["hwnd"]) or []
                 if c["class"].lower() == "static" and c["title"]]
        return box, "\n".join(texts)

    # -- the files

    def side_file(self, name):
        try:
            with open(os.path.join(self.doc_folder, name), "rb") as f:
                return f.read().decode("latin-1")
        except FileNotFoundError:
            return None

    def stored_files(self):
        return self.settings_bytes(), {n: self.side_file(n) for n in
                                       ("Sound.log", "ActionLock.log", "ActionUnlock.log", "Background.log")}

    def _pages_on_failure(self):
        if not self._failed() or not getattr(self, "window", None):
            return
        for page in range(5):
            try:
                if self.settings_window():
                    self.show_page(page)
                    self.screenshot("settings-page-%d.png" % page)
            except Exception:  # the pictures only help the reader
                pass


class SettingsWindowTest(SettingsTestCase):

    def test_cancel_changes_nothing_and_ok_rewrites_every_file(self):
        self.start_settings_test(**STORED)
        self.open_settings()
        self.wait_count_log("FERNSHADE! SETTINGS OPENED", 1)
        self.assertEqual(self.shown_page(), 4, "Other is shown first")
        self.assertEqual(self.text_of(LB_BLUETOOTH_STACK), "Detected PC Bluetooth solution Microsoft")
        self.assertFalse(self.apply_enabled())
        before = self.stored_files()

        # One control of each kind, and Apply comes alive with the first.
        self.show_page(1)
        self.assertEqual(self.text_of(CMB_INACTIVITY_PHONE), " 25")
        self.set_box(CMB_INACTIVITY_PHONE, "45")
        wait_for(self.apply_enabled, 5, "Apply enabled")
        self.click_control(SL_LOCK)
        self.driver.keys("home")
        self.show_page(2)
        self.assertEqual(self.text_of(TXT_PATH), "C:\\pictures\\sea.jpg")
        self.click_control(OP_BACK2)
        wait_for(lambda: not self.control(TXT_PATH)["enabled"], 5, "the picture box disabled")
        self.click_control(CH_MONITOR)
        self.set_box(TXT_LOCK, "other.cmd")
        self.press("Cancel")
        self.wait_hidden()
        self.assertEqual(self.stored_files(), before, "Cancel writes nothing")
        self.assert_running()

        # In memory nothing changed either: the next opening shows the stored values.
        self.open_settings()
        self.show_page(2)
        self.assertEqual(self.text_of(TXT_LOCK), "lock.cmd")
        self.assertTrue(self.control(TXT_PATH)["enabled"], "the user picture is still chosen")
        self.show_page(1)
        self.assertEqual(self.text_of(CMB_INACTIVITY_PHONE), " 25")
        self.assertFalse(self.apply_enabled())

        # OK without edits writes the record and all four side files (ActionUnlock.log is new).
        os.remove(os.path.join(self.doc_folder, "settings.txt"))
        self.press("OK")
        self.wait_hidden()
        wait_for(lambda: self.side_file("ActionUnlock.log") == "\r\n", 5, "ActionUnlock.log written")
        record = parse_settings_record(self.settings_bytes())
        for name, value in STORED.items():
            self.assertEqual(record[name], value, name)
        for name, text in SIDE_FILES.items():
            self.assertEqual(self.side_file(name), text, name)
        # The dialog let the protection run again: a double-click locks.
        self.driver.call("tray", "click", "--double")
        self.wait_log_line("COMPUTER LOCKED")

    def test_apply_stays_open_and_out_of_range_values_are_corrected(self):
        self.start_settings_test(**STORED)
        self.open_settings()
        self.show_page(1)
        for typed, stored in (("301", 1), ("300", 300), ("0", 0)):
            self.set_box(CMB_INACTIVITY_PHONE, typed)
            wait_for(self.apply_enabled, 5, "Apply enabled")
            self.press("Apply")
            wait_for(lambda: not self.apply_enabled(), 5, "Apply disabled after Apply")
            self.assertIsNotNone(self.settings_window(), "the window stays open")
            self.wait_settings_field("LockInactivityPhone", stored)
        self.show_page(3)
        self.assertEqual(self.text_of(CMB_LOGON_SECURITY), " 4")
        self.set_box(CMB_LOGON_SECURITY, "0")
        self.press("Apply")
        self.wait_settings_field("LogonAttempts", 1)

        # A user picture that is no picture: the product picture, silently.
        self.show_page(2)
        self.set_box(TXT_PATH, "C:\\notes.txt")
        self.press("OK")
        self.wait_hidden()
        self.wait_settings_field("Background", 0)
        self.assertEqual(self.side_file("Background.log"), "\r\n")
        self.assertTrue(self.no_dialog(), "no message")
        self.open_settings()
        self.show_page(2)
        self.assertEqual(self.text_of(TXT_PATH), "")
        self.assertFalse(self.control(TXT_PATH)["enabled"])

    def test_lock_slider_sets_how_long_the_phone_may_be_away(self):
        # 192 s of absence before the lock: only the slider can bring the cover within the test.
        self.start_settings_test(Active=1, LockTimePhone=9)
        self.open_settings()
        self.show_page(1)
        self.click_control(SL_LOCK)
        self.assertTrue(self.driver.keys("home"))
        wait_for(self.apply_enabled, 5, "Apply enabled by the slider")
        self.press("OK")
        self.wait_hidden()
        self.wait_settings_field("LockTimePhone", 0)
        self.set_world(PHONE_AWAY)
        self.wait_log_line("COMPUTER LOCKED", timeout=25)

    def test_password_change_says_each_answer(self):
        self.start_settings_test(**STORED)
        self.open_settings()
        self.show_page(3)

        def attempt(old, new, confirm, message):
            for box, text in ((TXT_OLD, old), (TXT_NEW, new), (TXT_CONFIRM, confirm)):
                if text:
                    self.click_control(box)
                    self.assertTrue(self.driver.keys("text:" + text))
                    wait_for(lambda: len(self.text_of(box)) == len(text), 5, "typed into %d" % box)
            self.press("Set Password...")
            self.close_message(self.wait_message(message, timeout=15))
            for box in (TXT_OLD, TXT_NEW, TXT_CONFIRM):
                self.assertEqual(self.text_of(box), "", "the boxes are emptied")

        attempt("rose", "", "", "Incorrect password")
        attempt(FALLBACK_PASSWORD, "lily", "", "Incorrect new password")
        attempt(FALLBACK_PASSWORD, "lily", "Lily", "New password and Confirm new password is not equal")
        attempt(FALLBACK_PASSWORD, "lily", "lily", "Password changed")
        attempt(FALLBACK_PASSWORD, "iris", "iris", "Incorrect password")
        attempt("lily", "iris", "iris", "Password changed")
        self.assertFalse(self.apply_enabled(), "the password does not touch Apply")
        self.press("Cancel")
        self.wait_hidden()
        # Stored in safe form, and the access prompt now wants the new one.
        value = self.prefix.reg_query(r"HKCU\Software\VB and VBA Program Settings\Fernshade\1", "inquiry")
        self.assertTrue(value and value.startswith("pbkdf2-sha256$"), value)
        self.assertNotIn("iris", value)

    def test_close_box_destroys_and_the_next_opening_starts_afresh(self):
        self.start_settings_test(**STORED)
        self.open_settings()
        self.show_page(1)
        self.assertTrue(self.driver.keys("alt+f4"))
        self.assertTrue(self.driver.wait_window_gone(timeout=10, hwnd=self.window["hwnd"]), "destroyed")
        self.assert_running()
        # The closed window let the protection run again: a double-click locks.
        self.driver.call("tray", "click", "--double")
        self.wait_log_line("COMPUTER LOCKED")
        self.wait_for_unlock_by_phone()

        # Made again: "Other" and the caption before any stack was told.
        self.open_settings()
        self.assertEqual(self.shown_page(), 4)
        self.assertEqual(self.text_of(LB_BLUETOOTH_STACK), "Detected Bluetooth solution")
        self.press("Cancel")
        self.wait_hidden()

    def wait_for_unlock_by_phone(self):
        # The phone is on the desk: the cover goes again after the unlock delay.
        self.wait_log_line("COMPUTER UNLOCKED", timeout=15)

    def test_log_and_help_buttons(self):
        folder = self.copy_program_folder()
        # Without the help file the help button opens nothing and says nothing.
        os.remove(os.path.join(folder, "doc", "Help_Fernshade.chm"))
        self.start_program(world=PHONE_HERE, folder=folder, settings=settings_record(**STORED), favorites=CHOSEN)
        self.wait_main_window()
        self.wait_tray_icon()
        self.addCleanup(self._pages_on_failure)
        self.open_settings()

        # Clear empties the log; Open shows it in the viewer for text files.
        self.assertTrue(self.log_text())
        self.press("Clear")
        wait_for(lambda: os.path.exists(os.path.join(self.doc_folder, "log.txt")) and self.log_text() == "", 5,
                 "an empty log")
        buttons = [c for c in self.controls().values() if c["title"] == "Open" and c["visible"]]
        self.assertEqual(len(buttons), 2, "Open for the log and for the help file")
        log_open, help_open = sorted(buttons, key=lambda c: c["rect"][1])
        # Text files open in Notepad, as on Windows.
        for key, data in ((r"HKCR\.txt", "txtfile"), (r"HKCR\txtfile\shell\open\command", 'notepad.exe "%1"')):
            self.prefix.wine(["reg", "add", key, "/ve", "/d", data, "/f"])
        self.click_control(log_open["id"])
        wait_for(lambda: self.driver.windows(visible=True, title="log.txt - Notepad"), 15, "the log in Notepad")

        windows_before = {w["hwnd"] for w in self.driver.windows(visible=True)}
        self.click_control(help_open["id"])
        self.assert_stays(lambda: {w["hwnd"] for w in self.driver.windows(visible=True)} <= windows_before, 2,
                          "no window and no message without the help file")
        self.assertIsNotNone(self.settings_window())
        self.assertTrue(self.driver.click("Cancel", hwnd=self.window["hwnd"]))
        self.wait_hidden()
        self.assert_running()

    def test_a_settings_file_that_cannot_be_written_is_told_once(self):
        self.start_settings_test(**STORED)
        # Opened first, so the program has read its settings; then the record's place is taken
        # by a folder, where no write can succeed.
        self.open_settings()
        path = os.path.join(self.doc_folder, "settings.txt")
        os.remove(path)
        os.makedirs(path)
        self.show_page(2)
        self.set_box(TXT_LOCK, "kept.cmd")
        self.press("OK")
        box, text = self.wait_box()
        self.assertIn("could not be saved", text)
        self.assertIn("settings.txt", text)
        self.assertTrue(self.driver.click("OK", hwnd=box["hwnd"]))
        wait_for(lambda: not [w for w in self.driver.windows(visible=True, title=MESSAGE_TITLE,
                                                             **{"class": DIALOG_CLASS})
                              if w["hwnd"] != self.window["hwnd"]], 5, "the message gone")
        wait_for(lambda: any(w["hwnd"] == self.window["hwnd"] and w["enabled"]
                             for w in self.driver.windows(visible=True, title=MESSAGE_TITLE)), 5,
                 "the window usable again")
        self.assertEqual(self.text_of(TXT_LOCK), "kept.cmd", "what was typed stays")
        self.assertTrue(self.apply_enabled())
        self.assertEqual(self.side_file("ActionLock.log"), "kept.cmd\r\n", "what could be written was")
        shutil.rmtree(path)
        self.press("Apply")
        self.wait_settings_field("LockTimePhone", 7)
        self.press("Cancel")
        self.wait_hidden()
        self.assert_running()


if __name__ == "__main__":
    unittest.main()
