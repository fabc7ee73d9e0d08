"""Takes the pictures of the help file from the real program under Wine, as a person sees it:
the tray menu, the cover with its password box, the phone search window and each page of the
settings window, each cut out of the screen at its natural size. Not a test (its name does not
start with test_, so CTest leaves it out); run it in an e2e session (README.md) with

    FERNSHADE_HELP_PICTURES=$PWD/../../help python3 -m unittest -v help_pictures

and look at the pictures before committing them. The two padlocks are the program's own icons,
converted by help/README.md's command.
"""

import os
import unittest

from harness import DIALOG_CLASS, MAIN_WINDOW_CLASS, MESSAGE_TITLE, run, sim_world, wait_for
from tray_support import CHOSEN, PHONE, TrayTestCase

OUT = os.environ.get("FERNSHADE_HELP_PICTURES", "")
OTHER_DEVICES = [("00:1A:7D:DA:71:14", "0x5A020C", "Bob's phone"), ("00:1A:7D:DA:71:15", "0x240404", "Headset")]
PAGES = ["settings_other", "settings_findphone", "settings_phone", "settings_lockscreen", "settings_security"]


class HelpPictures(TrayTestCase):

    def cut(self, name, rect):
        """The part `rect` ([left, top, right, bottom]) of the screen, as OUT/name.png."""
        screen = self.screenshot(name + "-screen.png")
        left, top, right, bottom = rect
        run(["convert", screen, "-crop", "%dx%d+%d+%d" % (right - left, bottom - top, left, top), "+repage",
             "-strip", os.path.join(OUT, name + ".png")])

    def dialog_with(self, caption):
        """The program's visible window that holds a control named `caption`, or None."""
        for window in self.driver.windows(visible=True, title=MESSAGE_TITLE, **{"class": DIALOG_CLASS}):
            if any(c["title"] == caption for c in self.driver.children(hwnd=window["hwnd"]) or []):
                return window
        return None

    def settings_window(self):
        return self.dialog_with("Add and Remove Phones")

    def test_pictures(self):
        self.assertTrue(OUT and os.path.isdir(OUT), "set FERNSHADE_HELP_PICTURES to a folder")
        self.start_with(world=sim_world(devices=[PHONE] + OTHER_DEVICES), favorites=CHOSEN)

        # The tray menu, open as a right-click leaves it.
        icon = self.driver.tray_icons()[0]
        left, top, right, bottom = icon["rect"]
        self.driver.call("mouse", "click", (left + right) // 2, (top + bottom) // 2, "--button", "right")
        menu = self.driver.wait_window(5, **{"class": "#32768"})
        self.assertIsNotNone(menu, "the tray menu opened")
        self.cut("tray_menu", menu["rect"])
        self.driver.keys("esc")
        self.driver.wait_window_gone(5, **{"class": "#32768"})

        # Each page of the settings window; it opens on Other the first time.
        self.pick("&Settings...")
        window = wait_for(self.settings_window, 10, "the settings window")
        for page in PAGES:
            self.cut(page, window["rect"])
            self.driver.keys("ctrl+tab")

        # The phone search window, after its search, from the page Find Phone.
        self.driver.keys("ctrl+tab")  # back on Find Phone after Security Settings and Other
        self.assertTrue(self.driver.click("Add and Remove Phones", hwnd=window["hwnd"]))
        self.close_message(self.wait_message("Please put the phone in discoverable mode..."))
        search = wait_for(lambda: self.dialog_with("Inquiry..."), 10, "the phone search window")

        def done():
            texts = [c["title"] for c in self.driver.children(hwnd=search["hwnd"]) or []]
            return "Inquiry Done!" in texts
        wait_for(done, 30, "the search to end")
        self.cut("phone_search", search["rect"])
        self.assertTrue(self.driver.click("Cancel", hwnd=search["hwnd"]))
        wait_for(lambda: self.dialog_with("Inquiry...") is None, 10, "the phone search window to close")
        self.assertTrue(self.driver.click("Cancel", hwnd=window["hwnd"]))

        # The cover with its password box, after a letter key.
        self.set_world(sim_world())
        wait_for(lambda: self.settings_window() is None, 10, "the settings window to close")
        self.pick("&Lock")
        cover = self.wait_locked()
        self.bring_cover_to_keys()
        self.driver.keys("text:x")
        wait_for(lambda: self.cover_password_box()["visible"], 5, "the password box")
        self.cut("cover", cover["rect"])


if __name__ == "__main__":
    unittest.main()
