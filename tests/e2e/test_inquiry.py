"""Choosing phones as a person does: the tray menu's Settings..., "Add and Remove Phones", the
phone search dialog with its discovery of the simulated world's devices, Add, Remove, Apply, OK
and Cancel, what Favorites.log holds afterwards, and the chosen phone then doing its job."""

import os
import unittest

from harness import (DIALOG_CLASS, MESSAGE_TITLE, ProgramTestCase, favorites_text,
                     settings_record, sim_world, wait_for)

ANNA = ("00:1A:7D:DA:71:13", "0x5A020C", "Anna's phone, work")
BERT = ("00:1A:7D:DA:71:14", "-", "-")  # neither class nor name can be read
CARL = ("00:1A:7D:DA:71:15", "0x240404", "Carl's headset")
DORA = ("00:1A:7D:DA:71:16", "0x5A020C", "Dora")

DISCOVERABLE = "Please put the phone in discoverable mode..."
DUPLICATE = "Phone with specified Bluetooth address already exists!"
PREPARE, WAITING, DONE, FAILED = ("Prepare for Inquiry...", "Inquiry, please wait...", "Inquiry Done!",
                                  "Inquiry failed!")
# The discovery's own messages carry the application's short title.
DISCOVERY_TITLE = "Fernshade"

# Control ids of the dialog that no caption names.
STATUS_ID = 109
FOUND_ID, CHOSEN_ID = 101, 102
LOCK_DELAY = 5.0  # seconds of absence at LockTimePhone 0
# The settings window's controls: the phone count (first page), the lock slider (second page), Apply.
LABEL30, SL_LOCK, SETTINGS_APPLY = 1014, 1020, 1001


def row_texts(rows):
    return [(r["col0"], r["col1"], r["col2"]) for r in rows]


class PhoneSearchTestCase(ProgramTestCase):

    def start(self, devices=(), favorites="", extra=(), **settings):
        self.devices = list(devices)
        self.start_program(world=sim_world(devices=self.devices, extra=extra),
                           settings=settings_record(**settings), favorites=favorites)
        self.wait_main_window()
        self.wait_tray_icon()

    # -- the settings window

    def program_dialogs(self, caption):
        """Visible dialogs titled as the program that hold a control with this caption."""
        found = []
        for w in self.driver.windows(visible=True, title=MESSAGE_TITLE, **{"class": DIALOG_CLASS}):
            controls = self.driver.children(hwnd=w["hwnd"]) or []
            if any(c["title"] == caption for c in controls):
                found.append(w)
        return found

    def open_settings(self):
        self.assertTrue(self.driver.tray_menu(pick="&Settings..."), "could not choose Settings...")
        self.settings = wait_for(lambda: self.program_dialogs("Add and Remove Phones"), 15,
                                 "the settings window")[0]

    def phone_count(self):
        return self.settings_control(LABEL30)["title"]

    def settings_control(self, control_id):
        # The dialog's own controls: a list's edit box inside it carries an id of its own.
        found = [c for c in self.driver.children(hwnd=self.settings["hwnd"]) or []
                 if c["id"] == control_id and c["parent"] == self.settings["hwnd"]]
        self.assertEqual(len(found), 1, "settings control %d" % control_id)
        return found[0]

    def settings_apply_enabled(self):
        return self.settings_control(SETTINGS_APPLY)["enabled"]

    def click_settings_control(self, control_id):
        left, top, right, bottom = self.settings_control(control_id)["rect"]
        self.assertTrue(self.driver.call("mouse", "click", (left + right) // 2, (top + bottom) // 2)[0])

    def show_settings_page(self, mark_id):
        """Ctrl+Tab from page to page, as the keyboard user does, until the control shows."""
        def shown():
            return self.settings_control(mark_id)["visible"]
        for _ in range(5):
            if shown():
                return
            self.assertTrue(self.driver.keys("ctrl+tab"))
            try:
                wait_for(shown, 1.5, "the page of control %d" % mark_id, interval=0.2)
                return
            except AssertionError:
                pass  # another page came first
        self.assertTrue(shown(), "the page of control %d" % mark_id)

    def close_settings(self):
        self.assertTrue(self.driver.click("OK", hwnd=self.settings["hwnd"]), "could not click the settings' OK")
        self.assertTrue(self.driver.wait_window_gone(hwnd=self.settings["hwnd"], visible=True),
                        "the settings window stayed")

    # -- the phone search dialog

    def open_phone_search(self):
        self.show_settings_page(LABEL30)
        self.assertTrue(self.driver.click("Add and Remove Phones", hwnd=self.settings["hwnd"]))
        self.answer_box(DISCOVERABLE)
        self.dialog = wait_for(lambda: self.program_dialogs("Inquiry..."), 10, "the phone search dialog")[0]
        return self.dialog

    def answer_box(self, text, title=MESSAGE_TITLE):
        """Waits for the message box saying `text` (the settings window carries the same title),
        checks that OK is its only button, and presses it."""
        def box():
            for w in self.driver.windows(visible=True, title=title, **{"class": DIALOG_CLASS}):
                controls = self.driver.children(hwnd=w["hwnd"]) or []
                if any(c["class"].lower() == "static" and c["title"] == text for c in controls):
                    return (w, [c["title"] for c in controls if c["class"].lower() == "button" and c["visible"]])
            return None
        window, buttons = wait_for(box, 15, "the message %r" % text)
        self.assertEqual(buttons, ["OK"])
        self.assertTrue(self.driver.click("OK", hwnd=window["hwnd"]), "could not press OK on %r" % text)
        self.assertTrue(self.driver.wait_window_gone(hwnd=window["hwnd"], visible=True), "the message stayed")

    def controls(self):
        return self.driver.children(hwnd=self.dialog["hwnd"]) or []

    def status(self):
        return [c["title"] for c in self.controls() if c["id"] == STATUS_ID][0]

    def wait_status(self, text, timeout=10):
        wait_for(lambda: self.status() == text, timeout, "status %r" % text, interval=0.2)

    def buttons(self):
        """{caption: enabled} of the dialog's buttons."""
        return dict((c["title"], c["enabled"]) for c in self.controls() if c["class"].lower() == "button"
                    and c["title"] in ("Add", "Inquiry...", "Remove", "OK", "Cancel", "Apply"))

    def progress(self):
        return [c["pos"] for c in self.controls() if "pos" in c][0]

    def found(self):
        return self.driver.listview(hwnd=self.dialog["hwnd"], id=FOUND_ID)

    def chosen(self):
        return self.driver.listview(hwnd=self.dialog["hwnd"], id=CHOSEN_ID)

    def click_row(self, rows, address, double=False):
        row = [r for r in rows if r["col0"] == address][0]
        x, y = (row["rect"][0] + 20, (row["rect"][1] + row["rect"][3]) // 2)
        args = ["mouse", "click", x, y] + (["--double"] if double else [])
        self.assertTrue(self.driver.call(*args)[0])

    def press(self, caption):
        self.assertTrue(self.driver.click(caption, hwnd=self.dialog["hwnd"]), "could not click %r" % caption)

    def add(self, address, double=False):
        self.click_row(self.found()[1], address, double)
        if not double:
            self.press("Add")

    def remove(self, address):
        self.click_row(self.chosen()[1], address)
        self.press("Remove")

    def chosen_addresses(self):
        return [r["col0"] for r in self.chosen()[1]]

    def wait_chosen(self, addresses):
        wait_for(lambda: self.chosen_addresses() == addresses, 5, "chosen list %r" % addresses, interval=0.2)

    def close_dialog(self, caption):
        self.press(caption)
        wait_for(lambda: not self.program_dialogs("Inquiry..."), 5, "the dialog to hide")
        # Hidden, not destroyed: the same window is there for the next visit.
        hidden = self.driver.windows(hwnd=self.dialog["hwnd"])
        self.assertEqual(len(hidden), 1, "the dialog window was destroyed")
        self.assertFalse(hidden[0]["visible"])

    def favorites_file(self):
        with open(os.path.join(self.doc_folder, "Favorites.log"), "rb") as f:
            return f.read().decode("latin-1")

    def file_records(self):
        """The records of Favorites.log as the program reads them: lines end at a CR (an LF after
        it belongs to the line end), are trimmed, and count from 13 characters on."""
        lines = [line.lstrip("\n").strip() for line in self.favorites_file().split("\r")]
        return [line.split(",", 2) for line in lines if len(line) >= 13]


class PhoneSearchTest(PhoneSearchTestCase):

    def test_found_devices_are_chosen_removed_and_applied(self):
        anna_lower = ANNA[0].lower()
        self.start(devices=[(anna_lower,) + ANNA[1:], BERT, CARL, DORA],
                   favorites=favorites_text((ANNA[0], "PHONE", "Anna")), extra=["discover 300"])
        self.open_settings()
        self.assertEqual(self.phone_count(), "1 phone selected")
        self.open_phone_search()
        self.wait_status(DONE)
        self.assertEqual(self.progress(), 0)
        self.assertEqual(self.buttons(), {"Add": True, "Inquiry...": True, "Remove": True, "OK": True,
                                          "Cancel": True, "Apply": False})
        head, rows = self.found()
        self.assertEqual(head["columns"], "Address|Name|Class")
        self.assertTrue(head["full_row"], "rows are selected whole")
        self.assertEqual(row_texts(rows), [(anna_lower, "Anna's phone, work", "PHONE"),
                                           (BERT[0], "Unknown Name ", "MISCELLANEOUS"),
                                           (CARL[0], "Carl's headset", "AUDIO"),
                                           (DORA[0], "Dora", "PHONE")])
        # An address and a name are shown whole.
        widths = [int(w) for w in head["widths"].split(",")]
        row_width = rows[0]["rect"][2] - rows[0]["rect"][0]
        self.assertGreaterEqual(widths[0], 100)
        self.assertLessEqual(sum(widths), head["rect"][2] - head["rect"][0])
        self.assertGreater(row_width, 0)
        self.assertEqual(row_texts(self.chosen()[1]), [(ANNA[0], "Anna", "PHONE")])

        # Anna again, in small letters: already chosen.
        self.add(anna_lower)
        self.answer_box(DUPLICATE)
        self.assertEqual(self.chosen_addresses(), [ANNA[0]])

        # Bert by a double click, Carl by the keyboard: Bert's row, then the arrow key down.
        self.add(BERT[0], double=True)
        self.wait_chosen([ANNA[0], BERT[0]])
        self.click_row(self.found()[1], BERT[0])
        self.assertTrue(self.driver.keys("down"))
        wait_for(lambda: [r["col0"] for r in self.found()[1] if r["selected"]] == [CARL[0]], 5,
                 "Carl selected by the arrow key")
        self.press("Add")
        self.wait_chosen([ANNA[0], BERT[0], CARL[0]])
        self.assertTrue(self.buttons()["Apply"])
        self.assertEqual(self.file_records(), [[ANNA[0], "PHONE", "Anna"]], "nothing written before Apply")

        self.remove(ANNA[0])
        self.wait_chosen([BERT[0], CARL[0]])
        self.press("Apply")
        wait_for(lambda: not self.buttons()["Apply"], 5, "Apply disabled after applying")
        # Read back, the name's trailing blank goes with the trimming of the line.
        self.assertEqual(self.file_records(), [[BERT[0], "MISCELLANEOUS", "Unknown Name"],
                                               [CARL[0], "AUDIO", "Carl's headset"]])
        self.assertIn(BERT[0] + ",MISCELLANEOUS,Unknown Name \r\n", self.favorites_file())

        self.close_dialog("OK")
        self.assertEqual(self.phone_count(), " 2 phones selected")
        self.close_settings()
        self.assert_running()

    def test_remove_and_add_again_ends_last(self):
        self.start(devices=[ANNA, BERT, CARL, DORA], extra=["discover 300"],
                   favorites=favorites_text((BERT[0], "MISCELLANEOUS", "Unknown Name "),
                                            (CARL[0], "AUDIO", "Carl's headset")))
        self.open_settings()
        self.open_phone_search()
        self.wait_status(DONE)
        self.remove(BERT[0])
        self.wait_chosen([CARL[0]])
        self.add(BERT[0])
        self.wait_chosen([CARL[0], BERT[0]])
        self.add(DORA[0])
        self.wait_chosen([CARL[0], BERT[0], DORA[0]])
        self.close_dialog("OK")
        self.assertEqual([r[0] for r in self.file_records()], [CARL[0], BERT[0], DORA[0]])
        self.assertEqual(self.phone_count(), " 3 phones selected")
        # The next visit lists them as the file has them.
        self.open_phone_search()
        self.assertEqual(self.chosen_addresses(), [CARL[0], BERT[0], DORA[0]])
        self.close_dialog("Cancel")
        self.close_settings()

    def test_cancel_leaves_the_file_and_the_chosen_phones(self):
        anna_lower = ANNA[0].lower()
        self.start(devices=[(anna_lower,) + ANNA[1:], CARL, DORA], extra=["discover 300"],
                   favorites=favorites_text((CARL[0], "AUDIO", "Carl's headset"),
                                            (BERT[0], "MISCELLANEOUS", "Unknown Name "),
                                            (DORA[0], "PHONE", "Dora")))
        before = self.favorites_file()
        self.open_settings()
        self.open_phone_search()
        self.wait_status(DONE)
        self.remove(CARL[0])
        self.add(CARL[0])
        self.remove(DORA[0])
        self.add(anna_lower)
        self.wait_chosen([BERT[0], CARL[0], anna_lower])
        self.close_dialog("Cancel")
        self.assertEqual(self.favorites_file(), before)
        self.assertEqual(self.phone_count(), " 3 phones selected")
        self.open_phone_search()
        self.assertEqual(self.chosen_addresses(), [CARL[0], BERT[0], DORA[0]])
        self.close_dialog("Cancel")
        self.close_settings()
        self.assert_running()

    def test_a_long_discovery_keeps_the_buttons_off_and_ends_while_hidden(self):
        self.start(devices=[CARL], extra=["discover 12000"])
        self.open_settings()
        self.assertEqual(self.phone_count(), "No phone")
        self.open_phone_search()
        self.wait_status(WAITING)
        self.assertEqual(self.found()[1], [])
        self.assertEqual(self.buttons(), {"Add": False, "Inquiry...": False, "Remove": False, "OK": True,
                                          "Cancel": True, "Apply": False})
        first = self.progress()
        wait_for(lambda: self.progress() != first, 5, "the bar to move", interval=0.3)
        self.close_dialog("Cancel")
        # The hidden dialog still ends its search when the result arrives.
        wait_for(lambda: self.status() == DONE, 20, "the hidden dialog to end its search", interval=0.5)
        self.assertEqual(self.progress(), 0)
        self.assertEqual([r["col0"] for r in self.found()[1]], [CARL[0]])
        self.assertEqual(self.phone_count(), "No phone")

        # The next visit searches afresh; OK during it leaves nothing chosen.
        self.open_phone_search()
        self.assertIn(self.status(), (PREPARE, WAITING))
        self.assertEqual(self.found()[1], [])
        self.close_dialog("OK")
        self.assertEqual(self.file_records(), [])
        self.assertEqual(self.phone_count(), "No phone")
        self.close_settings()

    def test_a_failed_search_ends_and_can_be_tried_again(self):
        self.start(devices=[DORA], extra=["discover 300", "fail discover"])
        self.open_settings()
        self.open_phone_search()
        self.answer_box("Discovery complete with error", title=DISCOVERY_TITLE)
        self.wait_status(FAILED)
        self.assertEqual(self.progress(), 0)
        self.assertTrue(self.buttons()["Inquiry..."])

        # An empty world: "Nothing found", and the search ends normally.
        self.set_world(sim_world(extra=["discover 300"]))
        self.press("Inquiry...")
        self.answer_box("Nothing found", title=DISCOVERY_TITLE)
        self.wait_status(DONE)
        self.assertEqual(self.found()[1], [])

        self.set_world(sim_world(devices=[DORA], extra=["discover 300"]))
        self.press("Inquiry...")
        self.wait_status(DONE)
        self.assertEqual([r["col0"] for r in self.found()[1]], [DORA[0]])
        self.close_dialog("Cancel")
        self.close_settings()
        self.assert_running()


    def test_alt_f4_and_close_requests_are_cancel(self):
        """The dialog has no close box, but Alt+F4 from the keyboard and WM_CLOSE or SC_CLOSE from
        another program still reach it: each is Cancel, so no change of the visit is half made."""
        self.start(devices=[ANNA, DORA], extra=["discover 300"],
                   favorites=favorites_text((BERT[0], "MISCELLANEOUS", "Unknown Name "),
                                            (CARL[0], "AUDIO", "Carl's headset")))
        before = self.favorites_file()
        self.open_settings()
        self.assertEqual(self.phone_count(), " 2 phones selected")
        def alt_f4_from_the_x_server(hwnd):
            # Real key strokes from the X server, to the window it has focused (Wine moves the X
            # focus to the dialog). openbox claims Alt+F4 itself on the root window, for windows
            # of its own, which the program's are not: there the stroke would end. With Shift
            # held too the stroke is not openbox's, and Windows closes a window on it as on Alt+F4.
            self.xdotool("key", "shift+alt+F4")

        closers = [
            ("Alt+F4 typed on the X keyboard (Shift held against openbox)", alt_f4_from_the_x_server),
            ("Alt+F4 typed through Windows' input (SendInput)", lambda hwnd: self.driver.keys("alt+f4")),
            ("WM_CLOSE from another program", lambda hwnd: self.driver.call("post", "--hwnd", hwnd, "--msg", 0x10)),
            ("SC_CLOSE from another program",
             lambda hwnd: self.driver.call("post", "--hwnd", hwnd, "--msg", 0x112, "--wparam", 0xF060)),
        ]
        for what, close in closers:
            with self.subTest(what):
                self.open_phone_search()
                # Each opening lists the phones of the file again and searches afresh.
                self.assertEqual(self.chosen_addresses(), [BERT[0], CARL[0]], what)
                self.wait_status(DONE)
                self.remove(CARL[0])
                self.add(ANNA[0])
                self.wait_chosen([BERT[0], ANNA[0]])
                close(self.dialog["hwnd"])
                try:
                    wait_for(lambda: not self.program_dialogs("Inquiry..."), 5, "the dialog to go after " + what)
                except AssertionError:
                    self.press("Cancel")  # so that the next way is tried on a closed dialog
                    raise
                hidden = self.driver.windows(hwnd=self.dialog["hwnd"])
                self.assertEqual(len(hidden), 1, "hidden, not destroyed, by " + what)
                self.assertEqual(self.favorites_file(), before, what)
                self.assertEqual(self.phone_count(), " 2 phones selected", what)
        # The settings window is still there and closes as ever.
        self.close_settings()
        self.assert_running()


class ChosenPhoneTest(PhoneSearchTestCase):

    def test_a_phone_chosen_in_the_dialog_locks_and_unlocks(self):
        phone_here = sim_world(devices=[ANNA], extra=["discover 300"])
        # 192 s of absence before the lock: only the unapplied slider edit brings it within the test.
        self.start(devices=[ANNA], extra=["discover 300"], LockTimePhone=9)
        self.open_settings()
        self.assertEqual(self.phone_count(), "No phone")
        self.show_settings_page(SL_LOCK)
        self.click_settings_control(SL_LOCK)
        self.assertTrue(self.driver.keys("home"))
        wait_for(self.settings_apply_enabled, 5, "Apply enabled by the slider")
        self.show_settings_page(LABEL30)

        self.open_phone_search()
        self.wait_status(DONE)
        self.add(ANNA[0])
        self.wait_chosen([ANNA[0]])
        self.close_dialog("OK")
        self.assertEqual(self.phone_count(), "1 phone selected")
        self.assertEqual(self.file_records(), [[ANNA[0], "PHONE", ANNA[2]]])
        # The settings window kept its unapplied edit through the trip.
        self.assertTrue(self.settings_apply_enabled(), "the slider's edit was lost")
        self.close_settings()

        self.set_world(sim_world(extra=["discover 300"]))
        self.wait_log_line("COMPUTER LOCKED", timeout=LOCK_DELAY + 15)
        wait_for(lambda: (self.cover_window() or {}).get("visible"), 5, "the cover to show")
        self.set_world(phone_here)
        self.wait_log_line("COMPUTER UNLOCKED", timeout=15)
        wait_for(lambda: not (self.cover_window() or {}).get("visible"), 5, "the cover to go")
        self.assert_running()


if __name__ == "__main__":
    unittest.main()
