"""The driver and harness themselves, on the small sample tray program: if these fail, the
program's end-to-end tests cannot be trusted either."""

import os
import unittest

from harness import ProgramTestCase, wait_for

SAMPLE_TITLE = "E2E Sample"


class DriverTest(ProgramTestCase):

    def setUp(self):
        super().setUp()
        self.sample = os.environ.get("FERNSHADE_E2E_SAMPLE", "")
        if not os.path.exists(self.sample):
            self.fail("sample program not built: %r" % self.sample)
        self.notes_path = os.path.join(self.folder, "sample-notes.txt")

    def start_sample(self, icon_after=None):
        """Starts the sample; with icon_after (a path), its icon waits until that file exists."""
        env = {"E2E_SAMPLE_LOG": self.notes_path}
        if icon_after:
            env["E2E_SAMPLE_ICON_AFTER"] = icon_after
        self.start_exe(self.sample, env)

    def notes(self):
        try:
            with open(self.notes_path) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def wait_note(self, note, timeout=10):
        wait_for(lambda: note in self.notes(), timeout, "sample note %r" % note)

    def test_tray_icon_appears_late_and_goes_at_exit(self):
        self.assertEqual(self.driver.tray_icons(), [], "a fresh prefix shows no tray icon")
        gate = os.path.join(self.folder, "show-icon")
        self.start_sample(icon_after=gate)
        main = self.driver.wait_window(timeout=10, title=SAMPLE_TITLE, **{"class": "E2eSample.frmMain"})
        self.assertIsNotNone(main)
        self.assertFalse(main["visible"])
        self.assertEqual(self.driver.tray_icons(), [], "the icon must not be there before it is added")
        open(gate, "w").close()
        icons = self.wait_tray_icon()
        self.assertEqual(len(icons), 1)

        self.assertTrue(self.driver.tray_menu(pick="&Exit"))
        self.assertEqual(self.wait_exit(), 0)
        self.wait_no_tray_icon()
        self.assertIn("exit", self.notes())

    def test_menu_reads_captions_and_states(self):
        self.start_sample()
        self.wait_tray_icon()
        items = self.driver.tray_menu()
        self.assertIsNotNone(items, "the menu did not open")
        # A separator's enabled flag means nothing (Wine greys them).
        shown = [(i["caption"], i["separator"], i["separator"] or i["enabled"], i["checked"]) for i in items]
        self.assertEqual(shown, [
            ("&Exit", False, True, False),
            ("", True, True, False),  # separator
            ("&Hello...", False, True, False),
            ("&Disabled", False, False, False),
            ("&Checked", False, True, True),
            ("&Editor", False, True, False),
        ])
        # --close dismissed it: no menu is left open to swallow the next click.
        self.assertFalse([w for w in self.driver.windows(visible=True) if w["class"] == "#32768"])

    def test_disabled_or_unknown_item_is_refused(self):
        self.start_sample()
        self.wait_tray_icon()
        self.assertFalse(self.driver.tray_menu(pick="&Disabled"))
        self.driver.call("menu", "close")
        self.assertFalse(self.driver.tray_menu(pick="No such item"))
        self.driver.call("menu", "close")
        self.assert_running()
        self.assertNotIn("exit", self.notes())

    def test_message_box_is_read_and_answered(self):
        self.start_sample()
        self.wait_tray_icon()
        self.assertTrue(self.driver.tray_menu(pick="Hello..."))  # the '&' is optional
        box = self.message_box(title=SAMPLE_TITLE)
        self.assertEqual(box["text"], "Hello from the sample!")
        self.assertEqual(box["buttons"], ["OK"])
        self.answer_message_box(title=SAMPLE_TITLE)
        self.wait_note("hello answered")
        self.assertTrue(self.driver.wait_window_gone(timeout=5, title=SAMPLE_TITLE, **{"class": "#32770"}))

    def test_typed_text_and_chords_reach_the_focused_window(self):
        self.start_sample()
        self.wait_tray_icon()
        self.assertTrue(self.driver.tray_menu(pick="&Editor"))
        editor = self.driver.wait_window(timeout=10, visible=True, title="E2E Editor")
        self.assertIsNotNone(editor)
        wait_for(lambda: (self.driver.foreground() or {}).get("hwnd") == editor["hwnd"], 5, "the editor in front")
        self.assertTrue(self.driver.keys("text:Abc, 1!", "backspace", "text:?"))
        edit = wait_for(lambda: [c for c in self.driver.children(hwnd=editor["hwnd"]) if c["class"] == "Edit"
                                 and c["title"] == "Abc, 1?"], 5, "the typed text")
        self.assertEqual(len(edit), 1)
        self.assertTrue(self.driver.click("&Done", hwnd=editor["hwnd"]))
        self.wait_note("done Abc, 1?")

    def test_tray_double_click_reaches_the_program(self):
        self.start_sample()
        self.wait_tray_icon()
        ok, _ = self.driver.call("tray", "click", "--double")
        self.assertTrue(ok)
        self.wait_note("double-click")

    def test_bad_requests_are_refused_not_crashed(self):
        # Nothing running: no icon, no window; unknown commands and keys are usage errors.
        ok, lines = self.driver.call("tray", "menu", "--pick", "&Exit")
        self.assertFalse(ok)
        self.assertIn("no such tray icon", lines[0]["error"])
        self.assertIsNone(self.driver.wait_window(timeout=0.5, title="No such window"))
        for args in (["keys", "ctrl+nosuchkey"], ["frobnicate"], ["click"]):
            proc = self.prefix.wine([self.driver.path] + args, check=False)
            self.assertEqual(proc.returncode, 2, args)


if __name__ == "__main__":
    unittest.main()
