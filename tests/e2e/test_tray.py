"""The tray icon and its menu as the user meets them: the padlock shown, the menu's enabled and
checked items in each state, locking from the menu or with a double-click, and the access password
that guards Settings, Exit, Activate and Inactivate. Switching protection off and on, with the
padlock and the menu each time, is in test_stores with the settings file it changes."""

import unittest

from harness import wait_for
from tray_support import (ACTIVE_MENU, CLOSED_PADLOCK, FALLBACK_PASSWORD, INACTIVE_MENU, OPEN_PADLOCK,
                          PHONE_AWAY, PHONE_HERE, TrayTestCase)

# The phone is away but the absence delay is 192 s: within a test only the user can lock.
SLOW_ABSENCE = 9
SLOW_RETURN = 5  # 20 locked ticks, longer than the wait for the next pass


class TrayMenuTest(TrayTestCase):

    def test_inactive_start_shows_open_padlock_and_inactive_menu(self):
        self.start_with(Active=0)
        self.wait_icon(OPEN_PADLOCK)
        self.assertEqual(self.menu_states(), INACTIVE_MENU)
        self.assertEqual(self.settings_field("Active"), 0)
        self.assert_running()

    def test_active_start_shows_closed_padlock_and_active_menu(self):
        self.start_with(Active=1)
        self.wait_icon(CLOSED_PADLOCK)
        self.assertEqual(self.menu_states(), ACTIVE_MENU)
        self.assert_running()

    def test_lock_from_menu_and_double_click_lock_at_once_without_a_password(self):
        # A pass taken just before the phone leaves again may still hold it: with the fastest
        # unlock that one pass would lift the cover that the double-click has just put up.
        self.start_with(world=PHONE_AWAY, LockTimePhone=SLOW_ABSENCE, UnlockTimePhone=SLOW_RETURN, Access=1)
        self.pick("&Lock")
        self.wait_locked(timeout=5)
        self.assertTrue(self.no_dialog(), "Lock asks for no password")

        # The phone's return opens the cover; a double-click on the icon is the same command.
        self.set_world(PHONE_HERE)
        self.wait_count_log("COMPUTER UNLOCKED", 1)
        wait_for(lambda: self.cover() is None, 5, "the cover to go")
        self.set_world(PHONE_AWAY)
        ok, lines = self.driver.call("tray", "click", "--double")
        self.assertTrue(ok, lines)
        self.wait_locked(count=2, timeout=5)
        self.assertTrue(self.no_dialog(), "the double-click asks for no password")
        self.assertEqual(self.count_log("FERNSHADE! PASSWORD FAILED"), 0)

    def test_double_click_on_icon_does_nothing_when_inactive(self):
        self.start_with(Active=0, LockTimePhone=0, world=PHONE_AWAY)
        ok, lines = self.driver.call("tray", "click", "--double")
        self.assertTrue(ok, lines)
        self.assert_stays(lambda: self.cover() is None and self.count_log("COMPUTER LOCKED") == 0, 3,
                          "no lock from a double-click while inactive")
        self.assertTrue(self.no_dialog())
        self.assertEqual(self.menu_states(), INACTIVE_MENU)
        self.assert_running()


class AccessPasswordTest(TrayTestCase):
    """Access=1: the guarded commands ask first. LogonSecurity=1 with three attempts, so wrong
    passwords are counted and the message says how many are left."""

    GUARDED = {"Access": 1, "LogonSecurity": 1, "LogonAttempts": 3}

    def refused_without_trace(self, what, before):
        self.assertTrue(self.no_dialog(), "%s: nothing more is shown" % what)
        self.assertEqual(self.log_lines(), before, "%s: no log line" % what)
        self.assert_running()

    def test_guarded_commands_ask_and_cancel_refuses(self):
        self.start_with(Active=1, **self.GUARDED)
        # In ACTIVE, Inactivate, Settings, Phone status and Exit can be chosen; each is refused by
        # Cancel (or by typing the word Cancel, which is the same answer).
        for caption, answer in (("&Inactivate", None), ("&Settings...", "Cancel"), ("&Phone status...", None),
                                ("&Exit", None)):
            with self.subTest(caption):
                before = self.log_lines()
                self.pick(caption)
                if caption == "&Inactivate":
                    # A double-click on the icon while the prompt asks does not lock: the
                    # prompt closes after the click was handled, and no lock is logged.
                    self.wait_access_prompt()
                    ok, lines = self.driver.call("tray", "click", "--double")
                    self.assertTrue(ok, lines)
                self.answer_access_prompt(answer)
                self.refused_without_trace(caption, before)
                self.assertIsNone(self.cover())
        self.assertEqual(self.menu_states(), ACTIVE_MENU)
        self.assertEqual(self.settings_field("Active"), 1)

        # The right password lets Inactivate through; then Activate asks too.
        self.pick("&Inactivate")
        self.answer_access_prompt(FALLBACK_PASSWORD)
        self.wait_count_log("FERNSHADE! INACTIVATED", 1)
        self.wait_menu_states(INACTIVE_MENU)
        before = self.log_lines()
        self.pick("&Activate")
        self.answer_access_prompt(None)
        self.refused_without_trace("&Activate", before)
        self.assertEqual(self.menu_states(), INACTIVE_MENU)
        self.assertEqual(self.settings_field("Active"), 0)
        self.assertEqual(self.count_log("FERNSHADE! PASSWORD FAILED"), 0)
        self.assertEqual(self.count_log("COMPUTER LOCKED"), 0, "the double-click under the prompt never locked")

    def test_wrong_password_refuses_and_counts_until_the_right_one(self):
        self.start_with(Active=1, **self.GUARDED)
        self.pick("&Inactivate")
        self.answer_access_prompt("rose")
        box = self.wait_message("Incorrect password! Number of log in attempt left: 2")
        self.assertEqual(self.count_log("FERNSHADE! PASSWORD FAILED"), 1)
        self.close_message(box)
        self.assertEqual(self.count_log("FERNSHADE! INACTIVATED"), 0)
        self.assertEqual(self.menu_states(), ACTIVE_MENU)

        # The count runs across commands.
        self.pick("&Settings...")
        self.answer_access_prompt("Tulip")  # letter case counts
        self.close_message(self.wait_message(
            "Incorrect password! Only one log in attempt left, before login out the user!"))
        self.assertEqual(self.count_log("FERNSHADE! PASSWORD FAILED"), 2)
        self.assertEqual(self.count_log("FERNSHADE! SETTINGS OPENED"), 0)

        # The right password opens the settings and sets the count back: the next wrong one
        # again leaves two attempts instead of logging the user off.
        self.pick("&Settings...")
        self.answer_access_prompt(FALLBACK_PASSWORD)
        self.wait_count_log("FERNSHADE! SETTINGS OPENED", 1)
        settings = self.driver.wait_window(timeout=10, visible=True, title="Bluetooth PC Fernshade!", **{"class": "#32770"})
        self.assertIsNotNone(settings, "the settings window")
        self.assertTrue(self.driver.click("Cancel", hwnd=settings["hwnd"]))
        self.assertTrue(self.driver.wait_window_gone(timeout=5, hwnd=settings["hwnd"], visible=True))
        self.pick("&Exit")
        self.answer_access_prompt("rose")
        self.close_message(self.wait_message("Incorrect password! Number of log in attempt left: 2"))
        self.assertEqual(self.count_log("FERNSHADE! PASSWORD FAILED"), 3)
        self.assertEqual(self.trace_lines(), [], "nobody was logged off")
        self.assertEqual(self.count_log("FERNSHADE! EXIT"), 0)
        self.assert_running()

    def test_right_password_lets_exit_end_the_program(self):
        self.start_with(Active=1, **self.GUARDED)
        self.pick("&Exit")
        self.answer_access_prompt(FALLBACK_PASSWORD)
        self.wait_exit(timeout=15)
        self.wait_no_tray_icon()
        self.assertEqual(self.count_log("FERNSHADE! EXIT"), 1)
        self.assertEqual(self.count_log("FERNSHADE! PASSWORD FAILED"), 0)


if __name__ == "__main__":
    unittest.main()
