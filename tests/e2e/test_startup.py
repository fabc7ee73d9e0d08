"""Start-up and exit of the program as a user sees them: the tray icon, the hidden main
window, the fatal start-up messages (no keyblock.dll; no usable radio, or a search that does not
start), and the security log."""

import os
import unittest

from harness import MAIN_WINDOW_CLASS, ProgramTestCase, settings_record, sim_world

ONE_MICROSOFT_RADIO = "radio 1\n"
NO_BLUETOOTH = ("No PC Bluetooth solution was detected, the program will terminate!\r\n\r\n"
                "Please make sure that Bluetooth is turned and restart program")
SEARCH_NOT_STARTED = ("Could not start Bluetooth PC solution search for phones, the program will terminate!\r\n\r\n"
                      "Please make sure that Bluetooth is turned and restart program")
TRAY_MENU = ["&Exit", "&Settings...", "&Phone status...", "&Inactivate", "&Activate", "&Lock"]


class StartupTest(ProgramTestCase):

    def start_normally(self, world=ONE_MICROSOFT_RADIO, **kw):
        # A program that has run before, with no phone chosen yet: no first-run windows and
        # no "Error reading favorite file!" in the way, and no lock for an absent phone.
        kw.setdefault("settings", settings_record())
        kw.setdefault("favorites", "")
        self.start_program(world=world, **kw)
        main = self.wait_main_window()
        self.wait_tray_icon()
        return main

    def program_pid(self):
        main = self.main_window()
        self.assertIsNotNone(main, "the program's main window is gone")
        return main["pid"]

    def test_normal_start(self):
        self.start_normally()
        self.assert_running()
        pid = self.program_pid()
        own = self.driver.windows(pid=pid)
        self.assertTrue(own)
        self.assertEqual([w for w in own if w["visible"]], [], "the program shows no window of its own")
        self.assertEqual(len(self.driver.tray_icons()), 1)
        self.wait_log_line("FERNSHADE! STARTED")

        items = self.driver.tray_menu()
        self.assertIsNotNone(items, "right-clicking the icon opens no menu")
        self.assertEqual([i["caption"] for i in items if not i["separator"]], TRAY_MENU)
        self.assert_running()

    def test_exit_from_tray_menu(self):
        self.start_normally()
        self.assertTrue(self.driver.tray_menu(pick="&Exit"), "could not choose Exit")
        self.wait_exit(timeout=15)
        self.wait_no_tray_icon()
        self.assertEqual(self.driver.windows(**{"class": MAIN_WINDOW_CLASS}), [])
        self.wait_log_line("FERNSHADE! EXIT")
        started = [n for n, l in enumerate(self.log_lines()) if "FERNSHADE! STARTED" in l]
        ended = [n for n, l in enumerate(self.log_lines()) if "FERNSHADE! EXIT" in l]
        self.assertEqual((len(started), len(ended)), (1, 1))
        self.assertLess(started[0], ended[0])

    def test_missing_keyblock_dll_ends_with_a_message(self):
        folder = self.copy_program_folder()
        os.remove(os.path.join(folder, "dll", "keyblock.dll"))
        self.start_program(world=ONE_MICROSOFT_RADIO, folder=folder, settings=settings_record(), favorites="")
        box = self.message_box()
        self.assertEqual(box["text"], "Unable to load keyblock dll, Fernshade! terminates!")
        self.assertEqual(box["buttons"], ["OK"])
        self.assertEqual(self.driver.tray_icons(), [], "no tray icon before the message")
        self.wait_log_line("FERNSHADE! STARTED")

        self.answer_message_box()
        self.wait_exit(timeout=10)
        self.assertEqual(self.driver.tray_icons(), [], "no tray icon after the message")
        self.assertFalse([l for l in self.log_lines() if "FERNSHADE! EXIT" in l], "a fatal end is no exit")

    def test_bluetooth_problems_end_with_a_message(self):
        # Each run starts the program afresh in the same prefix; the log shows them in turn.
        cases = [(None, NO_BLUETOOTH, "no control file: a world without radio"),
                 ("", NO_BLUETOOTH, "no radio"),
                 (sim_world(radios=(1, 7)), NO_BLUETOOTH, "Microsoft then an unknown stack: the last decides"),
                 (sim_world(radios=(1,), extra=["fail enumerate"]), NO_BLUETOOTH, "the enumeration fails"),
                 (ONE_MICROSOFT_RADIO + "fail start\n", SEARCH_NOT_STARTED, "the search does not start")]
        for world, expected, name in cases:
            with self.subTest(name):
                if world is None and os.path.exists(self.world_path):
                    os.remove(self.world_path)
                self.start_program(world=world, settings=settings_record(), favorites="")
                box = self.message_box(timeout=20)
                self.assertEqual(box["text"], expected)
                self.assertEqual(box["buttons"], ["OK"])
                # The icon is added before the radio is looked for.
                self.assertEqual(len(self.driver.tray_icons()), 1)
                self.answer_message_box()
                self.wait_exit(timeout=10)
                self.wait_no_tray_icon()
                self.assertEqual(self.driver.windows(**{"class": MAIN_WINDOW_CLASS}), [])
        self.assertEqual(self.count_log("FERNSHADE! STARTED"), len(cases))
        self.assertEqual(self.count_log("FERNSHADE! EXIT"), 0, "a fatal end is no exit")


if __name__ == "__main__":
    unittest.main()
