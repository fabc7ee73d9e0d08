"""What the program hears from the chosen phone, as a user sees it: the phone status window from the
tray menu, and the tray icon's tip under the pointer; both follow the phone on the desk and away."""

import os
import unittest

from harness import settings_record, wait_for
from tray_support import CHOSEN, PHONE, PHONE_AWAY, PHONE_HERE, TrayTestCase

STATUS_TITLE = "Phone status - Bluetooth PC Fernshade!"
PHONE_TITLE = "%s (%s)" % (PHONE[2], PHONE[0])


class PhoneStatusTest(TrayTestCase):

    def status_texts(self):
        children = self.driver.children(title=STATUS_TITLE, visible=True) or []
        return [c["title"] for c in children if c.get("visible") and c.get("title")]

    def wait_status(self, wanted, what, timeout=10):
        seen = []

        def probe():
            seen[:] = self.status_texts()
            return wanted(seen)
        try:
            wait_for(probe, timeout, what, interval=0.3)
        except AssertionError:
            self.fail("%s; the window shows %r" % (what, seen))
        return list(seen)

    def tip(self):
        """Rests the pointer on the tray icon and reads the tip that comes up."""
        icon = self.driver.tray_icons()[0]
        left, top, right, bottom = icon["rect"]
        self.driver.call("mouse", "move", (left + right) // 2, (top + bottom) // 2)
        shown = []

        def probe():
            shown[:] = [w["title"] for w in self.driver.windows(visible=True, **{"class": "tooltips_class32"})
                        if w["title"].startswith("Bluetooth PC Fernshade!")]
            return bool(shown)
        wait_for(probe, 10, "the tray icon's tip")
        # Away again, so that the next rest shows a tip written afresh.
        self.driver.call("mouse", "move", 5, 5)
        return shown[0]

    def test_window_and_tip_follow_the_phone_near_then_away(self):
        # The longest delay (192 s): nothing locks while the test watches the phone go.
        self.start_with(Active=1, LockTimePhone=9)
        wait_for(lambda: " seen " in self.tip(), 15, "the tip to name the phone on the desk")
        tip = self.tip()
        # 64 characters in full: the name gives way, the state stays.
        self.assertRegex(tip, r"^Bluetooth PC Fernshade! - protecting - Anna's p\.\.\. seen \d+ s ago$")

        self.pick("&Phone status...")
        self.assertIsNotNone(self.driver.wait_window(title=STATUS_TITLE, visible=True), "the window opens")
        texts = self.wait_status(lambda t: "Near" in t, "the phone near in the window")
        self.assertIn(PHONE_TITLE, texts)
        self.assertTrue(texts[0].startswith("Longest silence in the last hour: "), texts)
        self.assertTrue(texts[0].endswith(" Your lock delay: 192 s."), texts)
        self.assertTrue(any(t.startswith("Last answer: ") and t.endswith(" s ago, after 0.0 s") for t in texts),
                        texts)
        answered = [t for t in texts if t.startswith("Last 10 minutes: ")]
        self.assertRegex(answered[0], r"^Last 10 minutes: [1-9]\d* pages answered, 0 missed$")

        # The phone leaves the desk: the open window says so by itself, and so does the tip.
        self.set_world(PHONE_AWAY)
        texts = self.wait_status(lambda t: "Away" in t and "Near" not in t, "the phone away in the window")
        self.assertRegex([t for t in texts if t.startswith("Last 10 minutes: ")][0],
                         r"^Last 10 minutes: [1-9]\d* pages answered, [1-9]\d* missed$")
        wait_for(lambda: "no phone near" in self.tip(), 15, "the tip to say no phone is near")
        self.assertRegex(self.tip(), r"^Bluetooth PC Fernshade! - protecting - no phone near \(\d+ s\)$")

        self.assertTrue(self.driver.click("Close", title=STATUS_TITLE), "could not click Close")
        self.assertTrue(self.driver.wait_window_gone(title=STATUS_TITLE), "the window closes")
        self.assertEqual(self.count_log("COMPUTER LOCKED"), 0)


    def presence_log(self):
        try:
            with open(os.path.join(self.doc_folder, "Presence.log"), "rb") as f:
                return f.read().decode("latin-1")
        except FileNotFoundError:
            return ""

    def test_a_kept_presence_log_has_the_pages_and_the_lock_with_its_cause(self):
        # "Keep a presence log" on (its side file), the fastest lock (5 s).
        self.start_program(world=PHONE_HERE, settings=settings_record(Active=1, LockTimePhone=0), favorites=CHOSEN,
                           side_files={"PresenceLog.log": "1\r\n"})
        self.wait_main_window()
        self.wait_tray_icon()
        wait_for(lambda: "%s  answered after " % PHONE[0] in self.presence_log(), 10, "answered pages in the log")
        self.set_world(PHONE_AWAY)
        self.wait_count_log("COMPUTER LOCKED", 1, timeout=20)
        wait_for(lambda: "COMPUTER LOCKED: " in self.presence_log(), 5, "the lock in the presence log")
        text = self.presence_log()
        self.assertIn("%s  missed after " % PHONE[0], text)
        self.assertRegex(text, r"COMPUTER LOCKED: no chosen phone heard for [\d.]+ s; Anna's phone last answered "
                               r"[\d.]+ s ago after \d+ missed pages?\r\n")
        for line in text.splitlines():
            # The date and time as the security log has them, then the news.
            self.assertRegex(line, r"^\S+ .+?  (%s  (answered|missed) after [\d.]+ s|COMPUTER LOCKED: .+)$" % PHONE[0])
        # The security log keeps its own lines only.
        self.assertNotIn("answered after", self.log_text())

    def test_without_the_box_no_presence_log_is_written(self):
        self.start_with(Active=1, LockTimePhone=0)
        self.set_world(PHONE_AWAY)
        self.wait_count_log("COMPUTER LOCKED", 1, timeout=20)
        self.assertFalse(os.path.exists(os.path.join(self.doc_folder, "Presence.log")))


if __name__ == "__main__":
    unittest.main()
