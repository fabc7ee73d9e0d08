"""The locked cover against a person at the computer who wants past it: the ways around it that
Windows offers (task switchers, shell keys, clicks, another program's requests), a key held
down across the lock, the program's own menu and windows, a second copy of the program, and
guessing the password. Every way is tried against the real cover with an editor open behind
it; the cover must stay topmost, in front and over the whole screen, and the editor must
receive nothing. Keys come both from SendInput inside Wine and from the X server (xdotool)."""

import time
import unittest

from harness import COVER_WINDOW_CLASS, wait_for
from tray_support import CHOSEN, FALLBACK_PASSWORD, PHONE_AWAY, PHONE_HERE, TrayTestCase

LOCK_DELAY = 5.0  # seconds of absence at LockTimePhone 0
ALREADY_RUNNING = "Bluetooth PC Fernshade! is already running."


class CoverHoldsTestCase(TrayTestCase):

    def open_editor(self):
        """Notepad on the desktop, focused by a real click: where keys and clicks would go if
        the cover let them."""
        self.start_other(["notepad"])
        editor = self.driver.wait_window(timeout=15, visible=True, **{"class": "Notepad"})
        self.assertIsNotNone(editor, "notepad did not open")
        self.focus_editor(editor)
        return editor

    def focus_editor(self, editor):
        left, top, right, bottom = editor["rect"]
        self.xdotool("mousemove", (left + right) // 2, (top + bottom) // 2, "click", 1)
        wait_for(lambda: (self.driver.foreground() or {}).get("class") == "Notepad", 5, "notepad in front")

    def editor_text(self):
        for control in self.driver.children(**{"class": "Notepad"}) or []:
            if control["class"].lower() == "edit":
                return control["title"]
        self.fail("notepad has no edit box")

    def cover_in_front(self):
        front = self.driver.foreground() or {}
        cover = self.cover()
        return bool(cover and cover["topmost"] and front.get("hwnd") == cover["hwnd"])

    def assert_cover_holds(self, after, unlocks=0, editor=True):
        """The cover is back in front within a few ticks and stays there; nothing reached the editor."""
        wait_for(self.cover_in_front, 3, "the cover in front after %s" % after)
        self.assert_stays(self.cover_in_front, 0.5, "the cover in front after %s" % after, interval=0.2)
        cover = self.cover()
        screen = self.driver.call("screen")[1][0]
        self.assertEqual(cover["rect"], [0, 0, screen["width"], screen["height"]],
                         "the cover spans the screen after %s" % after)
        if editor:
            self.assertEqual(self.editor_text(), "", "the editor received something after %s" % after)
        self.assert_running()
        self.assertEqual(self.count_log("COMPUTER UNLOCKED"), unlocks, "unlocked by %s" % after)

    def clear_password_box(self):
        """Empties the cover's box (keys that reached it are the password's business, not a way past)."""
        left = self.cover_password_box()["title"]
        if left:
            self.driver.keys(*(["backspace"] * len(left)))
            wait_for(lambda: self.cover_password_box()["title"] == "", 5, "the password box emptied")

    def lock_by_absence(self, count=1):
        """The phone leaves (LockTimePhone 0): the cover comes over whatever has the keyboard."""
        self.set_world(PHONE_AWAY)
        return self.wait_locked(count=count, timeout=LOCK_DELAY + 10)


class BypassTableTest(CoverHoldsTestCase):

    def test_nothing_gets_past_the_locked_cover(self):
        self.start_with(world=PHONE_HERE, LockTimePhone=0)
        editor = self.open_editor()
        cover = self.lock_by_absence()
        left, top, right, bottom = editor["rect"]
        middle = ((left + right) // 2, (top + bottom) // 2)
        keys = lambda *chords: lambda: self.driver.keys(*chords)
        show = lambda state, **which: lambda: self.driver.call("show", "--state", state,
                                                               *self.driver._filters(which))
        click = lambda *extra: lambda: self.driver.call("mouse", "click", middle[0], middle[1], *extra)
        cases = [
            ("Alt+Tab", keys("alt+tab")),
            ("Alt+Shift+Tab", keys("alt+shift+tab")),
            ("Alt+Esc", keys("alt+esc")),
            ("Alt+Space", keys("alt+space")),
            ("Alt+F4", keys("alt+f4")),
            ("Ctrl+Esc", keys("ctrl+esc")),
            ("Ctrl+Shift+Esc", keys("ctrl+shift+esc")),
            ("the Windows key", keys("win")),
            ("Windows+D", keys("win+d")),
            ("Windows+E", keys("win+e")),
            ("Windows+L", keys("win+l")),
            ("Windows+M", keys("win+m")),
            ("Windows+R", keys("win+r")),
            ("Windows+Tab", keys("win+tab")),
            ("Windows+arrows", keys("win+left", "win+right", "win+up", "win+down")),
            ("five Shift presses", keys(*["shift"] * 5)),
            ("a left click on the editor", click()),
            ("a right click on the editor", click("--button", "right")),
            ("a middle click on the editor", click("--button", "middle")),
            ("a double click on the editor", click("--double")),
            ("Alt+Tab from the X server", lambda: self.xdotool("key", "alt+Tab")),
            ("a click from the X server", lambda: self.xdotool("mousemove", middle[0], middle[1], "click", 1)),
            ("a minimise request from another program", show("minimize", hwnd=cover["hwnd"])),
            ("a minimise without activation", show("minnoactive", hwnd=cover["hwnd"])),
            ("a hide request from another program", show("hide", hwnd=cover["hwnd"])),
            ("the editor made topmost", show("topmost", hwnd=editor["hwnd"])),
        ]
        for name, act in cases:
            with self.subTest(name):
                act()
                self.assert_cover_holds(name)
        self.assertEqual(self.cover_window()["hwnd"], cover["hwnd"], "the same cover window throughout")
        self.assertTrue(self.driver.windows(visible=True, **{"class": "Notepad"}), "notepad is still there")

    def test_a_key_held_down_across_the_lock_leads_nowhere(self):
        self.start_with(world=PHONE_HERE, LockTimePhone=0)
        editor = self.open_editor()
        for held, name in (("lwin", "the Windows key"), ("ctrl", "Ctrl"), ("alt", "Alt")):
            with self.subTest(name):
                self.assertTrue(self.driver.keys("down:" + held))
                unlocks = self.count_log("COMPUTER UNLOCKED")
                self.lock_by_absence(count=self.count_log("COMPUTER LOCKED") + 1)
                # Shortcuts of the held key, then its release, which Windows must see.
                self.driver.keys("d", "r", "e", "m", "tab", "esc", "f4", "space")
                self.assertTrue(self.driver.keys("up:" + held))
                self.assert_cover_holds("%s held across the lock" % name, unlocks=unlocks)
                # Nothing stays held: a plain letter now offers the prompt holding that letter.
                self.clear_password_box()
                self.driver.keys("text:q")
                wait_for(lambda: self.cover_password_box()["title"] == "q", 5, "a plain letter in the box")
                self.clear_password_box()
                self.set_world(PHONE_HERE)
                wait_for(lambda: self.cover() is None, 10, "the unlock by the phone")
                self.assertEqual(self.editor_text(), "", "the editor received something")
                self.focus_editor(editor)


class ProgramWindowsTest(CoverHoldsTestCase):

    def test_tray_menu_open_at_the_lock_is_closed_first(self):
        self.start_with(world=PHONE_HERE, LockTimePhone=0)
        lines = self.driver.call("tray", "menu")[1]  # opened and left open
        self.assertTrue(any(l.get("caption") == "&Exit" for l in lines), lines)
        self.lock_by_absence()
        ok, _ = self.driver.call("menu", "list", "--timeout", 0)
        self.assertFalse(ok, "the tray menu is still open over the cover")
        # The menu's accelerator for Exit reaches only the cover now.
        self.driver.keys("e")
        self.assert_cover_holds("E typed where the menu was", editor=False)
        self.assertEqual(self.count_log("FERNSHADE! EXIT"), 0)

    def test_tray_commands_wait_while_a_window_of_the_program_is_open(self):
        self.start_with(world=PHONE_HERE, Access=1)
        self.pick("&Settings...")
        prompt = self.wait_access_prompt()
        # The icon still answers clicks, but no command runs beneath the open prompt.
        ok, _ = self.driver.call("tray", "menu", "--menu-timeout", 1500)
        self.assertFalse(ok, "the tray menu opened over the access prompt")
        self.assertTrue(self.driver.call("tray", "click", "--double")[0])
        self.assert_stays(lambda: self.count_log("COMPUTER LOCKED") == 0 and self.cover() is None, 1.5,
                          "no lock beneath the access prompt")
        self.assertTrue(self.driver.windows(visible=True, hwnd=prompt["window"]["hwnd"]), "the prompt stays")
        self.answer_access_prompt(None)
        # With the prompt gone the menu works again.
        self.assertIsNotNone(self.driver.tray_menu(), "the tray menu after the prompt closed")
        self.assert_running()

    def test_a_second_copy_does_not_start(self):
        self.start_with(world=PHONE_HERE, LockTimePhone=0)
        self.open_editor()
        cover = self.lock_by_absence()
        first = self.process
        second = self.start_program(world=PHONE_AWAY, data_folder=False)
        message = self.wait_message(ALREADY_RUNNING, timeout=20)
        # The box stands beneath the cover, out of the mouse's reach: pressed by a message.
        self.assertTrue(self.driver.call("click", "--caption", "OK", "--hwnd", message["window"]["hwnd"],
                                         "--method", "message")[0])
        self.assertEqual(second.wait(timeout=15), 1)
        self.process = first
        self.assert_cover_holds("a second copy of the program")
        self.assertEqual(self.cover_window()["hwnd"], cover["hwnd"])
        self.assertEqual(self.count_log("FERNSHADE! STARTED"), 1, "the second copy did not start")
        self.wait_registry(r"HKCU\Software\Microsoft\Windows\CurrentVersion\Policies\System",
                           "DisableTaskMgr", "0x1")


class KeyboardFromTheFirstMomentTest(CoverHoldsTestCase):

    def test_keys_from_the_x_server_reach_the_cover_at_once(self):
        self.start_with(world=PHONE_HERE, LockTimePhone=0)
        self.open_editor()
        self.xdotool("type", "--delay", 20, "ab")
        wait_for(lambda: self.editor_text() == "ab", 5, "real keys reach the editor before the lock")
        self.set_world(PHONE_AWAY)
        self.wait_count_log("COMPUTER LOCKED", 1, LOCK_DELAY + 10)
        # No click, no wait for the foreground: a person types as soon as the cover shows.
        wait_for(self.cover, 5, "the cover")
        self.xdotool("type", "--delay", 30, FALLBACK_PASSWORD)
        wait_for(lambda: self.cover_password_box()["title"] == FALLBACK_PASSWORD, 5,
                 "the password typed on the real keyboard in the box")
        self.xdotool("key", "Return")
        self.wait_count_log("COMPUTER UNLOCKED", 1)
        wait_for(lambda: self.cover() is None, 5, "the cover to go")
        self.assertEqual(self.editor_text(), "ab", "the editor received keys meant for the cover")


class GuessingTest(CoverHoldsTestCase):

    def test_after_five_wrong_passwords_each_check_waits_and_the_cover_says_how_long(self):
        self.start_with(world=PHONE_HERE, LockTimePhone=0)
        self.lock_by_absence()
        self.bring_cover_to_keys()
        for attempt in range(1, 8):  # five free guesses, then waits of 1 s and 2 s
            self.guess("rose%d" % attempt)
            self.wait_count_log("FERNSHADE! PASSWORD FAILED", attempt, timeout=10)

        self.guess("rose8")
        self.assertEqual(self.wait_notice()["title"],
                         "Too many wrong passwords. The password is checked in 4 seconds.")
        self.assertEqual(self.count_log("FERNSHADE! PASSWORD FAILED"), 7, "checked before its wait")
        self.wait_count_log("FERNSHADE! PASSWORD FAILED", 8, timeout=10)
        self.wait_notice(visible=False)

        # The right one still opens, after its wait.
        self.guess(FALLBACK_PASSWORD)
        self.assertIn("checked in 8 seconds.", self.wait_notice()["title"])
        self.assertEqual(self.count_log("COMPUTER UNLOCKED"), 0)
        self.wait_count_log("COMPUTER UNLOCKED", 1, timeout=15)
        self.assertEqual(self.count_log("FERNSHADE! PASSWORD FAILED"), 8)

    def guess(self, word):
        """The word and Enter in one go: the prompt's 15 s may run out between two driver calls."""
        self.bring_cover_to_keys()
        self.assertTrue(self.driver.keys("text:" + word, "enter"), "typing failed")

    def test_the_box_takes_no_more_than_a_password_may_have(self):
        self.start_with(world=PHONE_HERE, LockTimePhone=0)
        self.lock_by_absence()
        self.bring_cover_to_keys()
        self.driver.keys("text:" + "x" * 300)
        wait_for(lambda: len(self.cover_password_box()["title"]) == 255, 10, "the box full at 255 characters")
        self.assert_stays(lambda: len(self.cover_password_box()["title"]) == 255, 0.5, "no more characters")

    def wait_notice(self, visible=True, timeout=5):
        """The cover's notice of the wait before a check; with visible=False, waits for it to go."""
        def notice():
            for c in self.driver.children(**{"class": COVER_WINDOW_CLASS}) or []:
                if c["class"].lower() == "static" and c["title"].startswith("Too many wrong passwords"):
                    return c if c["visible"] else None
            return None
        if visible:
            return wait_for(notice, timeout, "the wait notice on the cover")
        wait_for(lambda: notice() is None, timeout, "the wait notice gone")
        return None


if __name__ == "__main__":
    unittest.main()
