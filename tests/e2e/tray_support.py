"""What the tray tests and the first-run tests share: the program started with a chosen phone,
which padlock the tray shows, the menu's states, the program's own dialogs (the access prompt,
the first-run windows, its message boxes), the whole first run and typing on the cover.

Which padlock the tray shows: `e2e_driver tray look` reads the program's icon off the screen and
compares it with each of the program's icon resources after they have taken the same way into
the tray (the driver shows each as an icon of its own for a moment, reads it, and removes it).
Wine's tray shrinks the icon and drops its alpha channel, so only pixels that went the same way
can be compared exactly; a match is a distance of 0.
"""

import os
import sys

from harness import (COVER_WINDOW_CLASS, DIALOG_CLASS, MESSAGE_TITLE, ProgramTestCase, favorites_text,
                     parse_settings_record, settings_record, sim_world, wait_for)

PHONE = ("00:1A:7D:DA:71:13", "0x5A020C", "Anna's phone")
CHOSEN = favorites_text((PHONE[0], "PHONE", PHONE[2]))
PHONE_HERE = sim_world(devices=[PHONE])
PHONE_AWAY = sim_world()
FALLBACK_PASSWORD = "tulip"  # the password while none has been stored
PASSWORD_KEY = r"HKCU\Software\VB and VBA Program Settings\Fernshade\1"

CLOSED_PADLOCK = 101  # icon resources of the program
OPEN_PADLOCK = 102
ICON_NAMES = {CLOSED_PADLOCK: "the closed padlock", OPEN_PADLOCK: "the open padlock"}

MENU = ["&Exit", "&Settings...", "&Phone status...", "&Inactivate", "&Activate", "&Lock"]
# (enabled, checked) of each item
INACTIVE_MENU = {"&Exit": (True, False), "&Settings...": (True, False), "&Phone status...": (True, False),
                 "&Inactivate": (False, True), "&Activate": (True, False), "&Lock": (False, False)}
ACTIVE_MENU = {"&Exit": (True, False), "&Settings...": (True, False), "&Phone status...": (True, False),
               "&Inactivate": (True, False), "&Activate": (False, True), "&Lock": (True, False)}


def windows_path(unix_path):
    """A Unix path as the program sees it through Wine's Z: drive."""
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


class TrayTestCase(ProgramTestCase):
    """The program started in a known state, and what a person sees of it at the tray."""

    def setUp(self):
        super().setUp()
        self.notes = []  # what a person had to do beyond the plain path, for the report
        self.addCleanup(self._print_notes)

    def _print_notes(self):
        for note in self.notes:
            print("note: %s" % note, file=sys.stderr)

    def start_with(self, world=PHONE_HERE, favorites=CHOSEN, **settings):
        self.start_program(world=world, settings=settings_record(**settings), favorites=favorites)
        self.wait_main_window()
        self.wait_tray_icon()

    # -- the log and the settings file

    def settings_field(self, name):
        data = self.settings_bytes()
        self.assertIsNotNone(data, "settings.txt is missing")
        return parse_settings_record(data)[name]

    def wait_settings_field(self, name, value, timeout=10):
        def probe():
            data = self.settings_bytes()
            return data is not None and len(data) == 90 and parse_settings_record(data)[name] == value
        wait_for(probe, timeout, "settings.txt with %s = %r" % (name, value))

    # -- the icon and the menu

    def look_at_icon(self):
        """The driver's comparison of the tray icon with both padlocks: {'match', 'distance', ...}."""
        exe = windows_path(os.path.join(self.dist, "fernshade-sim.exe"))
        ok, lines = self.driver.call("tray", "look", "--exe", exe, "--ids",
                                     "%d,%d" % (CLOSED_PADLOCK, OPEN_PADLOCK), timeout=60)
        self.assertTrue(ok, "the tray icon could not be compared: %r" % lines)
        return lines[-1]

    def wait_icon(self, icon, timeout=10):
        """Waits until the tray shows exactly the given icon resource."""
        seen = []

        def probe():
            seen[:] = [self.look_at_icon()]
            return seen[0]["match"] == icon and seen[0]["distance"] == 0
        try:
            wait_for(probe, timeout, ICON_NAMES[icon], interval=0.3)
        except AssertionError:
            self.screenshot("icon.png")
            self.fail("the tray does not show %s: %r" % (ICON_NAMES[icon], seen))

    def menu_states(self):
        """{caption: (enabled, checked)} of the tray menu, in its order."""
        items = self.menu_items()
        self.assertEqual(list(items), MENU)
        return dict((caption, (item["enabled"], item["checked"])) for caption, item in items.items())

    def wait_menu_states(self, expected, timeout=5):
        seen = []

        def probe():
            seen[:] = [self.menu_states()]
            return seen[0] == expected
        try:
            wait_for(probe, timeout, "the menu's states", interval=0.3)
        except AssertionError:
            self.assertEqual(seen[0], expected)

    def pick(self, caption):
        self.assertTrue(self.driver.tray_menu(pick=caption), "could not choose %s in the tray menu" % caption)

    # -- the program's dialogs

    def dialog_views(self):
        """The program's visible dialogs and message boxes: [{'window', 'texts', 'buttons', 'edits'}]."""
        views = []
        for window in self.driver.windows(visible=True, title=MESSAGE_TITLE, **{"class": DIALOG_CLASS}):
            controls = self.driver.children(hwnd=window["hwnd"]) or []
            visible = [c for c in controls if c["visible"]]
            views.append({
                "window": window,
                "texts": [c["title"] for c in visible if c["class"].lower() == "static" and c["title"]],
                "buttons": [c["title"] for c in visible if c["class"].lower() == "button" and c["title"]],
                "edits": [c for c in visible if c["class"].lower() == "edit"],
            })
        return views

    def wait_dialog(self, accept, what, timeout=10):
        found = []

        def probe():
            found[:] = [v for v in self.dialog_views() if accept(v)]
            return found
        wait_for(probe, timeout, what, interval=0.2)
        self.assertEqual(len(found), 1, "one %s: %r" % (what, found))
        return found[0]

    def no_dialog(self):
        return not self.dialog_views()

    def wait_access_prompt(self, timeout=10):
        return self.wait_dialog(lambda v: "Enter password:" in v["texts"] and len(v["edits"]) == 1,
                                "access prompt", timeout)

    def wait_message(self, text, timeout=10):
        """A message box of the program: one text, one OK button, no edit box."""
        view = self.wait_dialog(lambda v: not v["edits"] and v["buttons"] == ["OK"], "message box %r" % text,
                                timeout)
        self.assertEqual(view["texts"], [text])
        return view

    def close_message(self, view):
        self.assertTrue(self.driver.click("OK", hwnd=view["window"]["hwnd"]), "could not press OK")
        self.assertTrue(self.driver.wait_window_gone(timeout=5, hwnd=view["window"]["hwnd"]),
                        "the message box stayed")

    def focus_edit(self, dialog, edit):
        """Puts the caret in an edit box as a person would: a click on it, unless it has the focus."""
        front = self.driver.foreground() or {}
        if front.get("hwnd") == dialog["window"]["hwnd"] and front.get("focus") == edit["hwnd"]:
            return
        left, top, right, bottom = edit["rect"]
        self.driver.call("mouse", "click", (left + right) // 2, (top + bottom) // 2)
        wait_for(lambda: (self.driver.foreground() or {}).get("focus") == edit["hwnd"], 5,
                 "the caret in the edit box")

    def type_into(self, dialog, edit, text):
        self.focus_edit(dialog, edit)
        if text:
            self.assertTrue(self.driver.keys("text:" + text), "typing failed")
        wait_for(lambda: self.edit_text(dialog, edit) == text, 5, "%r in the edit box" % text)

    def edit_text(self, dialog, edit):
        for control in self.driver.children(hwnd=dialog["window"]["hwnd"]) or []:
            if control["hwnd"] == edit["hwnd"]:
                return control["title"]
        return None

    def answer_access_prompt(self, text):
        """Types `text` and presses OK; None presses Cancel instead."""
        prompt = self.wait_access_prompt()
        self.assertEqual([b for b in prompt["buttons"] if b in ("Cancel", "OK")], ["Cancel", "OK"])
        if text is not None:
            self.type_into(prompt, prompt["edits"][0], text)
        self.assertTrue(self.driver.click("OK" if text is not None else "Cancel", hwnd=prompt["window"]["hwnd"]))
        self.assertTrue(self.driver.wait_window_gone(timeout=5, hwnd=prompt["window"]["hwnd"]),
                        "the access prompt stayed")

    # -- the first run

    def start_first_run(self, world="radio 1\n", favorites="", settings=None):
        """Starts the program where it must run its first run: no settings.txt (or one of
        the wrong length in `settings`); returns the first-run password dialog."""
        self.start_program(world=world, settings=settings, favorites=favorites)
        if settings is None:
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
        """The whole first run as a new user goes through it: the password twice, OK on
        "Password changed", Done; settings.txt then holds its record."""
        dialog = self.start_first_run(**kw)
        self.set_password(dialog, password, password)
        self.close_message(self.wait_message("Password changed"))
        done = self.wait_finished_window()
        self.assertTrue(self.driver.click("Done", hwnd=done["window"]["hwnd"]))
        self.assertTrue(self.driver.wait_window_gone(timeout=5, hwnd=done["window"]["hwnd"]))
        self.wait_settings_field("FirstRun", 0)
        self.assertIsNotNone(self.prefix.reg_query(PASSWORD_KEY, "inquiry"), "the new password is stored")

    # -- the cover

    def wait_locked(self, count=1, timeout=10):
        self.wait_count_log("COMPUTER LOCKED", count, timeout)
        cover = wait_for(self.cover, 5, "the cover to show")
        screen = self.driver.call("screen")[1][0]
        self.assertTrue(cover["topmost"], "the cover is topmost")
        self.assertEqual(cover["rect"], [0, 0, screen["width"], screen["height"]], "the cover spans the screen")
        return cover

    def cover_password_box(self):
        boxes = [c for c in self.driver.children(**{"class": COVER_WINDOW_CLASS}) or [] if c["class"].lower() == "edit"]
        self.assertEqual(len(boxes), 1, "the cover has one password box")
        return boxes[0]

    def bring_cover_to_keys(self):
        """The cover must have the keyboard. Under Wine the X focus can stay with the tray
        window after the menu; a person would then move the mouse and click on the cover."""
        def cover_in_front():
            return (self.driver.foreground() or {}).get("class") == COVER_WINDOW_CLASS
        try:
            wait_for(cover_in_front, 3, "the cover in front")
        except AssertionError:
            self.notes.append("the cover needed a click to get the keyboard")
            screen = self.driver.call("screen")[1][0]
            self.driver.call("mouse", "click", screen["width"] // 2, screen["height"] // 3)
            wait_for(cover_in_front, 5, "the cover in front after a click on it")

    def type_on_cover(self, text):
        self.bring_cover_to_keys()
        self.assertTrue(self.driver.keys("text:" + text), "typing failed")
        wait_for(lambda: self.cover_password_box()["title"].endswith(text), 5, "%r in the password box" % text)
        self.assertTrue(self.driver.keys("enter"), "typing failed")
