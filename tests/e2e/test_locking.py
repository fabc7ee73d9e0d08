"""Locking and unlocking as the owner of the workstation meets them: the phone leaving and
coming back, the cover and its password, wrong passwords up to the forced logoff, Windows'
own lock in place of the cover, the cover holding out against the usual ways around it, and
the policy values that it switches."""

import time
import unittest

from harness import (COVER_WINDOW_CLASS, ProgramTestCase, favorites_text, settings_record,
                     sim_world, wait_for)

PHONE = ("00:1A:7D:DA:71:13", "0x5A020C", "Anna's phone")
CHOSEN = favorites_text((PHONE[0], "PHONE", PHONE[2]))
PHONE_HERE = sim_world(devices=[PHONE])
PHONE_AWAY = sim_world()
PASSWORD = "tulip"  # what the program asks for while no password has been stored

SYSTEM_POLICIES = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Policies\System"
EXPLORER_POLICIES = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Policies\Explorer"
# Each in its own key: a value under the wrong key leaves Windows' way around the cover open.
POLICIES = [(SYSTEM_POLICIES, "DisableLockWorkstation"), (SYSTEM_POLICIES, "DisableTaskMgr"),
            (SYSTEM_POLICIES, "DisableChangePassword"), (EXPLORER_POLICIES, "NoLogOff")]
POLICY_NAMES = [name for _, name in POLICIES]

LAST_ATTEMPT = "Last logon attempt before logoff!"
LOGOFF = "Logoff!"
LOCK_DELAY = 5.0  # seconds of absence at LockTimePhone 0


class CoverTestCase(ProgramTestCase):
    """Starting the program with a chosen phone, and what can be seen of the cover."""

    def start_with_phone(self, world=PHONE_HERE, **settings):
        settings.setdefault("LockTimePhone", 0)
        self.start_program(world=world, settings=settings_record(**settings), favorites=CHOSEN)
        self.wait_main_window()
        self.wait_tray_icon()

    def cover_controls(self):
        controls = self.driver.children(**{"class": COVER_WINDOW_CLASS}) or []
        return controls

    def password_box(self):
        boxes = [c for c in self.cover_controls() if c["class"].lower() == "edit"]
        self.assertEqual(len(boxes), 1, "the cover has one password box")
        return boxes[0]

    def last_attempt_text(self):
        # The warning is the one visible label that is not the prompt's "Password:" (the notice of
        # a wait before a check shows only after five wrong passwords in a row).
        labels = [c for c in self.cover_controls() if c["class"].lower() == "static"
                  and c["title"] != "Password:" and c["visible"]]
        self.assertEqual(len(labels), 1, "the cover has one warning label: %r" % labels)
        return labels[0]["title"]

    def wait_locked(self, count=1, timeout=15):
        """Waits for lock number `count` as the user sees it: its log line and the cover over the screen."""
        self.wait_count_log("COMPUTER LOCKED", count, timeout)
        cover = wait_for(self.cover, 5, "the cover to show")
        self.assert_covers_screen(cover)
        return cover

    def assert_covers_screen(self, cover):
        screen = self.driver.call("screen")[1][0]
        self.assertTrue(cover["topmost"], "the cover is topmost")
        self.assertEqual(cover["rect"], [0, 0, screen["width"], screen["height"]], "the cover spans the screen")

    def wait_unlocked(self, count=1, timeout=10):
        wait_for(lambda: self.count_log("COMPUTER UNLOCKED") >= count, timeout, "COMPUTER UNLOCKED #%d" % count)
        wait_for(lambda: not self.cover(), 5, "the cover to go")

    def policy_values(self):
        """The four values as [(type, data)], each read from its own key (None when missing)."""
        keys = {key: self.prefix.reg_values(key, types=True) for key in (SYSTEM_POLICIES, EXPLORER_POLICIES)}
        return [keys[key].get(name) for key, name in POLICIES]

    def wait_policy_values(self, expected, timeout=10):
        """Waits for all four to hold `expected` as DWORDs, or with None for all four to be absent."""
        want = [None if expected is None else ("REG_DWORD", expected)] * len(POLICIES)
        last = []

        def probe():
            last[:] = self.policy_values()
            return last == want
        try:
            wait_for(probe, timeout, "the policy values", interval=0.3)
        except AssertionError:
            self.fail("policy values %s are %s, not %s" % (POLICIES, last, want))

    def type_on_cover(self, *chords):
        """Types as a person at the locked screen would: the cover has the focus."""
        wait_for(lambda: (self.driver.foreground() or {}).get("class") == COVER_WINDOW_CLASS, 5,
                 "the cover in front")
        self.assertTrue(self.driver.keys(*chords), "typing failed")

    def enter_password(self, text):
        before = self.count_log("FERNSHADE! PASSWORD FAILED")
        self.type_on_cover("text:" + text)
        # The box is the receiver of the whole word before Enter judges it.
        wait_for(lambda: self.password_box()["title"].endswith(text), 5, "%r in the password box" % text)
        self.type_on_cover("enter")
        return before

    def clear_password_box(self):
        left = self.password_box()["title"]
        if left:
            self.type_on_cover(*(["backspace"] * len(left)))
            wait_for(lambda: self.password_box()["title"] == "", 5, "the password box emptied")

    def lock_from_tray(self):
        self.assertTrue(self.driver.tray_menu(pick="&Lock"), "could not choose Lock")


class LockingTest(CoverTestCase):

    def test_phone_leaving_locks_and_returning_unlocks(self):
        self.start_with_phone()
        self.wait_policy_values(None)
        self.assertIsNone(self.cover())

        self.set_world(PHONE_AWAY)
        left = time.monotonic()
        cover = self.wait_locked(timeout=LOCK_DELAY + 10)
        self.assertGreaterEqual(time.monotonic() - left, LOCK_DELAY - 1.2, "locked before the lock delay")
        self.assertEqual(self.count_log("COMPUTER LOCKED"), 1)
        self.wait_policy_values("0x1")
        self.assertTrue(cover["visible"])
        # The prompt waits for the user: it is not offered by the lock itself.
        self.assertFalse(self.password_box()["visible"])

        self.set_world(PHONE_HERE)
        self.wait_unlocked()
        self.wait_policy_values(None)
        self.assertEqual(self.count_log("COMPUTER LOCKED"), 1)
        self.assert_running()

    def test_password_unlocks_and_a_phone_seen_later_leads_back(self):
        self.start_with_phone(world=PHONE_AWAY)
        self.wait_locked(timeout=LOCK_DELAY + 15)
        self.enter_password(PASSWORD)
        self.wait_unlocked()
        self.wait_policy_values(None)
        self.assertEqual(self.count_log("FERNSHADE! PASSWORD FAILED"), 0)

        # Unlocked by password with no phone about: no lock for absence any more...
        self.assert_stays(lambda: self.count_log("COMPUTER LOCKED") == 1 and not self.cover(),
                          LOCK_DELAY + 2, "unlocked by password while the phone stays away")
        # ...until the phone has been seen once: then its absence counts again.
        self.set_world(PHONE_HERE)
        self.assert_stays(lambda: self.count_log("COMPUTER LOCKED") == 1, 2.5, "no lock while the phone is here")
        self.set_world(PHONE_AWAY)
        self.wait_locked(count=2, timeout=LOCK_DELAY + 10)
        self.assertEqual(self.count_log("COMPUTER UNLOCKED"), 1)

    def test_wrong_passwords_warn_and_the_last_one_logs_off(self):
        self.start_with_phone(world=PHONE_AWAY, LogonSecurity=1, LogonAttempts=3)
        self.wait_locked(timeout=LOCK_DELAY + 15)
        self.assertEqual(self.last_attempt_text(), "")

        for attempt, warning in ((1, ""), (2, LAST_ATTEMPT)):
            with self.subTest(attempt=attempt):
                self.enter_password("rose%d" % attempt)
                wait_for(lambda: self.count_log("FERNSHADE! PASSWORD FAILED") == attempt, 5,
                         "wrong password #%d logged" % attempt)
                wait_for(lambda: self.password_box()["title"] == "", 5, "the box emptied")
                self.assertEqual(self.last_attempt_text(), warning)
                self.assertTrue(self.cover(), "a wrong password leaves the cover up")
                self.assertEqual(self.trace_lines(), [])

        self.enter_password("rose3")
        self.wait_trace_line("ExitWindowsEx 4")
        self.wait_exit(timeout=10)  # the simulated logoff ends the session's programs
        self.assertEqual(self.count_log("FERNSHADE! PASSWORD FAILED"), 3)
        lines = self.log_lines()
        last_failed = max(n for n, l in enumerate(lines) if l.endswith("-> FERNSHADE! PASSWORD FAILED"))
        self.assertTrue(lines[last_failed + 1].endswith("-> FERNSHADE! PASSWORD FAILED LOGGING OUT"),
                        "the logoff line follows the third failure: %r" % lines[last_failed:])
        self.assertEqual(self.count_log("COMPUTER UNLOCKED"), 0)
        self.assertEqual(self.trace_lines(), ["ExitWindowsEx 4"])

    def test_failed_logoff_keeps_the_cover_up(self):
        self.start_with_phone(world=sim_world(extra=["fail logoff"]), LogonSecurity=1, LogonAttempts=2)
        self.wait_locked(timeout=LOCK_DELAY + 15)
        self.enter_password("rose1")
        wait_for(lambda: self.last_attempt_text() == LAST_ATTEMPT, 5, "the last-attempt warning")
        self.enter_password("rose2")
        self.wait_trace_line("ExitWindowsEx 4")
        self.wait_log_line("FERNSHADE! PASSWORD FAILED LOGGING OUT")
        wait_for(lambda: self.last_attempt_text() == LOGOFF, 5, "the logoff warning")

        self.assert_stays(lambda: self.cover() is not None and self.process.poll() is None, 2,
                          "the cover after a failed logoff")
        self.assert_covers_screen(self.cover())
        self.wait_policy_values("0x1")

        # Past the allowed count a wrong password is logged but starts no second logoff.
        self.clear_password_box()
        self.enter_password("rose3")
        wait_for(lambda: self.count_log("FERNSHADE! PASSWORD FAILED") == 3, 5, "the third failure logged")
        self.assertEqual(self.trace_lines(), ["ExitWindowsEx 4"])
        self.assertEqual(self.count_log("FERNSHADE! PASSWORD FAILED LOGGING OUT"), 1)

        # The right password still opens the cover.
        self.clear_password_box()
        self.enter_password(PASSWORD)
        self.wait_unlocked()
        self.wait_policy_values(None)

    def test_default_logoff_uses_windows_own_lock(self):
        self.start_with_phone(DefaultLogoff=1)
        self.wait_policy_values(None)
        self.set_world(PHONE_AWAY)
        self.wait_log_line("COMPUTER LOCKED", timeout=LOCK_DELAY + 10)
        self.wait_trace_line("LockWorkStation")
        self.assert_stays(lambda: self.cover() is None, 1.5, "no cover with Windows' own lock")
        self.assertEqual(self.policy_values(), [None] * 4, "Windows' own lock switches no policy")
        self.assertEqual(self.trace_lines(), ["LockWorkStation"])

        # While Windows' lock screen has the desktop the program counts nothing: the phone seen
        # there does not take it back to watching, so its absence there locks nothing more.
        # There is no cover to take away either.
        nothing_more = lambda: (self.cover() is None and self.count_log("COMPUTER UNLOCKED") == 0
                                and self.trace_lines() == ["LockWorkStation"])
        self.set_world(sim_world(devices=[PHONE], extra=["desktop locked"]))
        self.assert_stays(nothing_more, 2, "nothing while the phone is seen behind Windows' lock screen")
        self.set_world(sim_world(extra=["desktop locked"]))
        self.assert_stays(nothing_more, LOCK_DELAY + 3, "no second lock while Windows' lock has the desktop")
        # The user logs back on with the phone in the pocket; back on the desktop the program
        # waits five ticks before it looks again, and the phone's next absence locks again.
        self.set_world(PHONE_HERE)
        self.assert_stays(nothing_more, 7.5, "nothing to unlock after Windows' own lock")
        self.set_world(PHONE_AWAY)
        wait_for(lambda: self.trace_lines() == ["LockWorkStation"] * 2, LOCK_DELAY + 10,
                 "the second absence to lock through Windows again")
        self.assertEqual(self.count_log("COMPUTER LOCKED"), 2)
        self.assertEqual(self.count_log("COMPUTER UNLOCKED"), 0)
        self.assertIsNone(self.cover())


class CoverHoldsTest(CoverTestCase):

    def lock_now(self):
        self.start_with_phone(world=PHONE_AWAY, LockTimePhone=9)
        self.lock_from_tray()
        return self.wait_locked(timeout=5)

    def assert_cover_in_front(self, after):
        def in_front():
            front = self.driver.foreground() or {}
            cover = self.cover()
            return cover and cover["topmost"] and front.get("hwnd") == cover["hwnd"]
        wait_for(in_front, 3, "the cover in front and focused after %s" % after)
        self.assert_stays(in_front, 1, "the cover in front after %s" % after, interval=0.25)

    def start_other_program(self):
        """Notepad on the desktop: somewhere for Alt+Tab and a click to go, were the cover to let them."""
        self.start_other(["notepad"])
        window = self.driver.wait_window(timeout=15, visible=True, **{"class": "Notepad"})
        self.assertIsNotNone(window, "notepad did not open")
        return window

    def test_cover_stays_in_front_against_keys_and_clicks(self):
        notepad = self.start_other_program()
        cover = self.lock_now()
        screen = self.driver.call("screen")[1][0]
        left, top, right, bottom = notepad["rect"]
        tries = [
            ("Alt+Tab", lambda: self.driver.keys("alt+tab")),
            ("the Windows key", lambda: self.driver.keys("win")),
            ("Ctrl+Esc", lambda: self.driver.keys("ctrl+esc")),
            ("Alt+F4", lambda: self.driver.keys("alt+f4")),
            ("a click where notepad is", lambda: self.driver.call("mouse", "click", (left + right) // 2,
                                                                 (top + bottom) // 2)),
            ("a click on the tray's corner", lambda: self.driver.call("mouse", "click", 10, 10)),
            ("a right click", lambda: self.driver.call("mouse", "click", screen["width"] // 2, 100,
                                                      "--button", "right")),
            ("a double click", lambda: self.driver.call("mouse", "click", 200, screen["height"] - 5,
                                                       "--double")),
        ]
        for name, act in tries:
            with self.subTest(name):
                act()
                self.assert_cover_in_front(name)
                self.assert_covers_screen(self.cover())
        self.assertEqual(self.cover_window()["hwnd"], cover["hwnd"], "the same cover window throughout")
        self.assertTrue(self.driver.windows(visible=True, **{"class": "Notepad"}), "notepad is still there, behind")
        self.assert_running()
        self.assertEqual(self.count_log("COMPUTER UNLOCKED"), 0)
        self.assertEqual(self.count_log("FERNSHADE! EXIT"), 0)

    def test_program_ended_while_locked_leaves_policies_to_the_next_start(self):
        cover = self.lock_now()
        self.wait_policy_values("0x1")
        self.prefix.wine(["taskkill", "/f", "/pid", str(cover["pid"])], check=False)
        self.wait_exit(timeout=15)
        self.assertEqual(self.policy_values(), [("REG_DWORD", "0x1")] * 4, "an ended program cannot switch them back")
        # The next start puts back what was there before the lock: here, nothing.

        self.start_with_phone()
        self.wait_policy_values(None)
        self.assertEqual(self.count_log("FERNSHADE! STARTED"), 2)
        self.assertEqual(self.count_log("COMPUTER UNLOCKED"), 0)
        self.assertIsNone(self.cover())


if __name__ == "__main__":
    unittest.main()
