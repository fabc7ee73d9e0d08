"""Which Bluetooth radios the program will work with, and what a chosen phone's presence does:
a phone in range keeps the workstation open, and with no phone chosen nothing locks for absence.
The radios it cannot work with are in test_startup, with the other fatal start-up messages."""

import time
import unittest

from harness import ProgramTestCase, favorites_text, settings_record, sim_world, wait_for

PHONE = ("00:1A:7D:DA:71:13", "0x5A020C", "Anna's phone")
OTHER_PHONE = ("00:23:76:0C:44:B1", "0x5A020C", "Bob's phone")
HEADSET = ("00:0D:3C:9A:10:2E", "0x240404", "Car kit")
LOCK_DELAY = 5.0  # seconds of absence at LockTimePhone 0


class PresenceTestCase(ProgramTestCase):

    def start(self, world, favorites, **settings):
        settings.setdefault("LockTimePhone", 0)
        self.start_program(world=world, settings=settings_record(**settings), favorites=favorites)
        self.wait_main_window()
        self.wait_tray_icon()

    def unlocked(self):
        return self.count_log("COMPUTER LOCKED") == 0 and self.cover() is None


class StackDetectionTest(PresenceTestCase):
    """Each run starts the program afresh in the same prefix; the log shows them one after another."""

    def test_known_stacks_run(self):
        # (radios in enumeration order, what they stand for): the last radio decides.
        cases = [((1,), "one Microsoft radio"),
                 ((3, 2), "WidComm then Toshiba"),
                 ((0,), "one BlueSoleil radio")]
        for run, (radios, name) in enumerate(cases, start=1):
            with self.subTest(name):
                self.start(sim_world(radios=radios, devices=[PHONE]), favorites_text((PHONE[0], "PHONE", PHONE[2])))
                # A lock from the menu is undone by the phone in range: the radio searches.
                self.assertTrue(self.driver.tray_menu(pick="&Lock"), "could not choose Lock")
                wait_for(lambda: self.count_log("COMPUTER UNLOCKED") == run, 10, "the phone to open the cover")
                self.assertEqual(self.driver.windows(visible=True, title="Bluetooth PC Fernshade!",
                                                     **{"class": "#32770"}), [], "no message")
                self.assertTrue(self.driver.tray_menu(pick="&Exit"), "could not choose Exit")
                self.wait_exit(timeout=15)
                self.wait_no_tray_icon()
        self.assertEqual(self.count_log("FERNSHADE! EXIT"), len(cases))


class PhonePresenceTest(PresenceTestCase):

    def test_chosen_phone_in_range_keeps_the_workstation_open(self):
        # Two chosen phones, one away; the one in range is written in lower case in the file.
        chosen = favorites_text((OTHER_PHONE[0], "PHONE", OTHER_PHONE[2]),
                                (PHONE[0].lower(), "PHONE", PHONE[2]))
        self.start(sim_world(devices=[HEADSET, PHONE]), chosen)
        self.assert_stays(self.unlocked, LOCK_DELAY + 3, "unlocked while a chosen phone is in range")

        # The same program locks once that phone is gone: it was counting all along.
        self.set_world(sim_world(devices=[HEADSET]))
        left = time.monotonic()
        self.wait_log_line("COMPUTER LOCKED", timeout=LOCK_DELAY + 10)
        self.assertGreaterEqual(time.monotonic() - left, LOCK_DELAY - 1.2, "locked before the lock delay")
        wait_for(self.cover, 5, "the cover")

    def test_no_phone_chosen_never_locks_for_absence(self):
        self.start(sim_world(devices=[HEADSET]), favorites="")
        self.assert_stays(self.unlocked, LOCK_DELAY + 3, "unlocked with no phone chosen")
        self.set_world(sim_world())
        self.assert_stays(self.unlocked, 2, "unlocked with nothing in range")

        # With no phone to wait for, even a lock from the menu lets go at once.
        self.assertTrue(self.driver.tray_menu(pick="&Lock"), "could not choose Lock")
        self.wait_log_line("COMPUTER LOCKED", timeout=5)
        self.wait_log_line("COMPUTER UNLOCKED", timeout=5)
        wait_for(lambda: self.cover() is None, 5, "the cover to go")
        self.assert_running()


if __name__ == "__main__":
    unittest.main()
