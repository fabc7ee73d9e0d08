"""The per-machine packages as an administrator deploys them: `msiexec /i ... /qn` puts the
program into Program Files, starts it at every user's sign-in, registers its event source and
its installed-programs entry; the installed program locks and unlocks; `msiexec /x ... /qn`
takes all of it away again and leaves every user's own data alone; a later version replaces an
earlier one. Each test starts from a fresh copy of the template prefix."""

import glob
import os
import re
import unittest

from harness import pe_is_64bit, run, wait_for
from test_shipping import PASSWORD_KEY, PASSWORD_VALUE, SETUP_TIMEOUT, ShippingTestCase, files_under, reg_values
from tray_support import PHONE_AWAY, PHONE_HERE

MSI_FOLDER = os.environ.get("FERNSHADE_E2E_MSI_FOLDER", "")
SOURCE = os.environ.get("FERNSHADE_E2E_MSI_SOURCE", "")
VERSION = os.environ.get("FERNSHADE_E2E_VERSION", "")
INSTALL_DIR = r"C:\Program Files\Bluetooth PC Fernshade"
RUN_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Run"
RUN_VALUE = "Bluetooth PC Fernshade"
EVENT_SOURCE_KEY = r"HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\Bluetooth PC Fernshade"
UNINSTALL_ROOT = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
PRODUCT = "Bluetooth PC Fernshade!"
POLICY_TEMPLATES = ["policy/fernshade.admx", "policy/en-US/fernshade.adml"]
MSI_FILES = {"fernshade.exe", "dll/keyblock.dll", "fernshade.jpg", "fernshade_square.jpg", "doc/Help_Fernshade.chm",
             *POLICY_TEMPLATES}


def msi_path(arch, version=VERSION):
    return os.path.join(MSI_FOLDER, "fernshade-%s-%s.msi" % (version, arch))


class MsiTest(ShippingTestCase):

    def setUp(self):
        super().setUp()
        if not os.path.isfile(msi_path("x86")):
            self.fail("no package at %r: scripts/build.sh builds it" % msi_path("x86"))
        self.install_dir_windows = INSTALL_DIR
        self.install_dir = self.prefix.unix_path(INSTALL_DIR)

    def msiexec(self, *args, env=None):
        proc = run(["wine", "msiexec"] + list(args), env=env or self.prefix.env, timeout=SETUP_TIMEOUT, check=False)
        return proc.returncode

    def entries(self, env=None):
        """The installed-programs entries of the product: {key: {name: data}}, from the machine's
        own registry view (a 64-bit package's lie in the 64-bit one)."""
        view = ["/reg:64"] if env is not None else []
        proc = run(["wine", "reg", "query", UNINSTALL_ROOT, "/s"] + view, env=env or self.prefix.env, check=False)
        entries, key = {}, None
        for line in proc.stdout.decode("latin-1").splitlines():
            line = line.rstrip("\r")
            if line.startswith("HKEY_"):
                key = line
                continue
            match = re.match(r"^    (.+?)    (REG_[A-Z_]+)(?:    (.*))?$", line)
            if match and key:
                entries.setdefault(key, {})[match.group(1)] = match.group(3) or ""
        return {k: v for k, v in entries.items() if v.get("DisplayName") == PRODUCT}

    def shortcuts(self):
        """The Start menu shortcuts: Windows puts a per-machine package's into the menu of all
        users; Wine's installer into the menu of the user who installed it."""
        return glob.glob(os.path.join(self.prefix.path, "drive_c", "**", "Start Menu", "Programs", PRODUCT + ".lnk"),
                         recursive=True)

    def assert_nothing_installed(self):
        self.assertFalse(os.path.exists(self.install_dir), files_under(self.install_dir))
        self.assertNotIn(RUN_VALUE, reg_values(self.prefix, RUN_KEY))
        self.assertEqual(reg_values(self.prefix, EVENT_SOURCE_KEY), {})
        self.assertEqual(self.entries(), {})
        self.assertEqual(self.shortcuts(), [])

    def test_silent_install_and_removal_as_an_administrator_deploys_it(self):
        self.put_user_data()
        self.assertEqual(self.msiexec("/i", msi_path("x86"), "/qn"), 0)

        self.assertEqual(files_under(self.install_dir), MSI_FILES)
        # The Group Policy templates, as the tree has them, for the administrator's policy store.
        for name in POLICY_TEMPLATES:
            with open(os.path.join(self.install_dir, name), "rb") as installed, \
                    open(os.path.join(SOURCE, name), "rb") as shipped:
                self.assertEqual(installed.read(), shipped.read(), name)
        exe = INSTALL_DIR + "\\fernshade.exe"
        self.assertEqual(reg_values(self.prefix, RUN_KEY).get(RUN_VALUE), '"%s"' % exe)
        source = reg_values(self.prefix, EVENT_SOURCE_KEY)
        self.assertEqual(source.get("EventMessageFile"), exe)
        self.assertEqual(source.get("TypesSupported"), "0x7")
        entries = self.entries()
        self.assertEqual(len(entries), 1, entries)
        entry = next(iter(entries.values()))
        self.assertEqual(entry.get("DisplayVersion"), VERSION)
        self.assertEqual(entry.get("Publisher"), "The Fernshade project")
        self.assertEqual(len(self.shortcuts()), 1, "one Start menu shortcut")
        self.assert_user_data_kept()

        # The installed program, over the simulated radio: it locks and unlocks.
        self.start_installed_program(LockTimePhone=0)
        self.set_world(PHONE_AWAY)
        self.wait_locked(timeout=15)
        self.set_world(PHONE_HERE)
        wait_for(lambda: self.count_log("COMPUTER UNLOCKED") == 1 and not self.cover(), 15, "the unlock")
        self.pick("Exit")
        self.wait_exit(timeout=20)
        # The mouse hook had keyblock.dll in every program of the session; Windows Installer
        # removes a file still in use at the next restart. The session ends here as at a restart.
        run(["wineserver", "-k"], env=self.prefix.env, check=False)

        self.assertEqual(self.msiexec("/x", msi_path("x86"), "/qn"), 0)
        self.assert_nothing_installed()
        # The user's data, as the program left it, stays.
        for name in ("settings.txt", "Favorites.log", "log.txt"):
            self.assertTrue(os.path.isfile(os.path.join(self.doc_folder, name)), name)
        self.assertEqual(self.count_log("COMPUTER UNLOCKED"), 1)
        self.assertEqual(self.prefix.reg_query(PASSWORD_KEY, "inquiry"), PASSWORD_VALUE)

    def test_a_later_version_replaces_an_earlier_one(self):
        major, minor, patch = (int(p) for p in VERSION.split("."))
        later = "%d.%d.%d" % (major, minor, patch + 1)
        later_msi = os.path.join(self.folder, "fernshade-%s-x86.msi" % later)
        # wixl takes every source path relative to the .wxs file's folder.
        run(["wixl", "-a", "x86", "-D", "Arch=x86", "-D", "Version=" + later,
             "-D", "Stage=../build/installer/stage/win32",
             "-D", "Resources=../resources", "-D", "Policy=../policy", "-o", later_msi,
             os.path.join(SOURCE, "installer", "fernshade.wxs")], timeout=120)

        self.assertEqual(self.msiexec("/i", msi_path("x86"), "/qn"), 0)
        self.assertEqual(self.msiexec("/i", later_msi, "/qn"), 0)
        entries = self.entries()
        self.assertEqual([e.get("DisplayVersion") for e in entries.values()], [later])
        self.assertEqual(files_under(self.install_dir), MSI_FILES)
        # An earlier version never replaces a later one.
        self.assertNotEqual(self.msiexec("/i", msi_path("x86"), "/qn"), 0)
        self.assertEqual([e.get("DisplayVersion") for e in self.entries().values()], [later])

        self.assertEqual(self.msiexec("/x", later_msi, "/qn"), 0)
        self.assert_nothing_installed()

    def test_the_64_bit_package_on_64_bit_windows(self):
        with self.prefix64() as (prefix64, env):
            self.assertEqual(self.msiexec("/i", msi_path("x64"), "/qn", env=env), 0)
            folder = os.path.join(prefix64, "drive_c", "Program Files", "Bluetooth PC Fernshade")
            self.assertEqual(files_under(folder), MSI_FILES)
            self.assertTrue(pe_is_64bit(os.path.join(folder, "fernshade.exe")))
            self.assertTrue(pe_is_64bit(os.path.join(folder, "dll", "keyblock.dll")))
            self.assertEqual(len(self.entries(env=env)), 1)
            self.assertEqual(self.msiexec("/x", msi_path("x64"), "/qn", env=env), 0)
            self.assertFalse(os.path.exists(folder))
            self.assertEqual(self.entries(env=env), {})


if __name__ == "__main__":
    unittest.main()
