"""What the cover switches in Windows comes back exactly as it was: an administrator's policy
is never undone, a run that ended while locked is undone at the next start or by the
uninstaller's "/restore" (which leaves a running copy's lock alone), and a session that ends while
locked leaves no policy behind."""

import os
import unittest

from harness import DIALOG_CLASS, wait_for
from test_locking import (CoverTestCase, EXPLORER_POLICIES, PHONE_AWAY, PHONE_HERE, POLICIES, POLICY_NAMES,
                          SYSTEM_POLICIES)

RESTORE_KEY = r"HKCU\Software\VB and VBA Program Settings\Fernshade\Restore"
LOCKED = ("REG_DWORD", "0x1")


class RestoreTest(CoverTestCase):

    def typed_values(self, key):
        """Every value of a key as {name: (type, data)}; {} when the key is absent."""
        proc = self.prefix.wine(["reg", "query", key], check=False)
        values = {}
        if proc.returncode != 0:
            return values
        for line in proc.stdout.decode("latin-1").splitlines():
            if not line.startswith("    "):
                continue
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                values[parts[0]] = (parts[1], parts[2] if len(parts) == 3 else "")
        return values

    def policies(self):
        """Each value read from its own key: one under the wrong key is missing here."""
        keys = {key: self.typed_values(key) for key in (SYSTEM_POLICIES, EXPLORER_POLICIES)}
        return {name: keys[key].get(name) for key, name in POLICIES}

    def wait_policies(self, expected, what, timeout=10):
        last = {}

        def probe():
            last.clear()
            last.update(self.policies())
            return last == expected
        try:
            wait_for(probe, timeout, what, interval=0.3)
        except AssertionError:
            self.fail("%s: policy values are %s, not %s" % (what, last, expected))

    def set_administrators_policies(self):
        """Task Manager denied by the administrator, logoff explicitly allowed, a password-change
        value of a type of its own, no workstation-lock value at all."""
        self.prefix.reg_set(SYSTEM_POLICIES, "DisableTaskMgr", 1, kind="REG_DWORD")
        self.prefix.reg_set(EXPLORER_POLICIES, "NoLogOff", 0, kind="REG_DWORD")
        self.prefix.reg_set(SYSTEM_POLICIES, "DisableChangePassword", "1", kind="REG_SZ")
        before = self.policies()
        self.assertEqual(before, {"DisableLockWorkstation": None, "DisableTaskMgr": LOCKED,
                                  "NoLogOff": ("REG_DWORD", "0x0"), "DisableChangePassword": ("REG_SZ", "1")})
        return before

    def lock_with_phone_away(self):
        self.start_with_phone(world=PHONE_AWAY, LockTimePhone=9)
        self.lock_from_tray()
        return self.wait_locked(timeout=5)

    def test_an_administrators_policy_is_never_undone(self):
        before = self.set_administrators_policies()
        self.start_with_phone()
        self.assert_stays(lambda: self.policies() == before, 1, "the values at start")

        self.set_world(PHONE_AWAY)
        self.lock_from_tray()
        self.wait_locked(timeout=5)
        self.wait_policies({name: LOCKED for name in POLICY_NAMES}, "locked")
        self.assertTrue(self.typed_values(RESTORE_KEY), "what was there is remembered while locked")

        self.set_world(PHONE_HERE)
        self.wait_unlocked()
        self.wait_policies(before, "unlocked: exactly as before the lock")
        self.assertEqual(self.typed_values(RESTORE_KEY), {}, "nothing of the record is left")

    def test_the_next_start_puts_back_what_a_killed_run_left(self):
        before = self.set_administrators_policies()
        cover = self.lock_with_phone_away()
        self.wait_policies({name: LOCKED for name in POLICY_NAMES}, "locked")
        self.prefix.wine(["taskkill", "/f", "/pid", str(cover["pid"])], check=False)
        self.wait_exit(timeout=15)

        self.start_with_phone()
        self.wait_policies(before, "after the next start")
        self.assertEqual(self.typed_values(RESTORE_KEY), {})
        self.assertIsNone(self.cover())

    def test_the_uninstallers_restore_switch_puts_back_what_a_killed_run_left(self):
        before = self.set_administrators_policies()
        cover = self.lock_with_phone_away()
        self.wait_policies({name: LOCKED for name in POLICY_NAMES}, "locked")
        self.prefix.wine(["taskkill", "/f", "/pid", str(cover["pid"])], check=False)
        self.wait_exit(timeout=15)
        log_lines = len(self.log_lines())

        # The shipped program, as the uninstaller runs it: it ends by itself and shows nothing.
        proc = self.prefix.wine([os.path.join(self.dist, "fernshade.exe"), "/restore"], timeout=60, check=False)
        self.assertEqual(proc.returncode, 0, proc.stderr.decode("latin-1", "replace"))
        self.assertEqual(self.policies(), before)
        self.assertEqual(self.typed_values(RESTORE_KEY), {})
        self.assertEqual(len(self.log_lines()), log_lines, "the switch writes no log line")
        self.assertEqual(self.driver.windows(visible=True, title="Bluetooth PC Fernshade!"), [])

        # Once more: nothing left to do, and still nothing written.
        proc = self.prefix.wine([os.path.join(self.dist, "fernshade.exe"), "/restore"], timeout=60, check=False)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(self.policies(), before)

    def test_the_restore_switch_changes_nothing_while_a_copy_runs(self):
        self.set_administrators_policies()
        cover = self.lock_with_phone_away()
        locked = {name: LOCKED for name in POLICY_NAMES}
        self.wait_policies(locked, "locked")
        record = self.typed_values(RESTORE_KEY)
        self.assertTrue(record, "what was there is remembered while locked")

        # The locked copy's record is its own to put back: the switch says so, on standard error
        # alone, and ends with a code of its own.
        proc = self.prefix.wine([os.path.join(self.dist, "fernshade.exe"), "/restore"], timeout=60, check=False)
        errors = proc.stderr.decode("latin-1", "replace")
        self.assertEqual(proc.returncode, 2, errors)
        self.assertEqual([line for line in errors.splitlines() if line.strip()],
                         ["fernshade: /restore changed nothing: Bluetooth PC Fernshade! is running in this "
                          "session; exit it first."])
        self.assertEqual(self.driver.windows(visible=True, **{"class": DIALOG_CLASS}), [])

        self.assertEqual(self.policies(), locked)
        self.assertEqual(self.typed_values(RESTORE_KEY), record)
        self.assert_running()
        now = self.cover()
        self.assertIsNotNone(now, "the cover is still up")
        self.assertEqual(now["pid"], cover["pid"])
        self.assert_covers_screen(now)

    def test_the_forced_logoff_puts_everything_back_before_it_logs_off(self):
        before = self.set_administrators_policies()
        self.start_with_phone(world=PHONE_AWAY, LockTimePhone=9, LogonSecurity=1, LogonAttempts=1)
        self.lock_from_tray()
        self.wait_locked(timeout=5)
        self.wait_policies({name: LOCKED for name in POLICY_NAMES}, "locked")
        self.enter_password("rose")
        self.wait_trace_line("ExitWindowsEx 4")
        self.wait_exit(timeout=10)
        self.assertEqual(self.policies(), before, "nothing of the lock outlives the logoff")
        self.assertEqual(self.typed_values(RESTORE_KEY), {})

    def test_a_session_that_ends_while_locked_leaves_no_policy_behind(self):
        before = self.set_administrators_policies()
        self.lock_with_phone_away()
        self.wait_policies({name: LOCKED for name in POLICY_NAMES}, "locked")

        # Wine's own end of the session: every program gets WM_QUERYENDSESSION and WM_ENDSESSION.
        self.prefix.wine(["wineboot", "--end-session", "--force"], timeout=60, check=False)
        self.wait_log_line("FERNSHADE! EXIT", timeout=15)
        self.wait_policies(before, "after the session ended")
        self.assertEqual(self.typed_values(RESTORE_KEY), {})
        lines = [line for line in self.log_lines() if line]
        self.assertTrue(lines[-1].endswith("-> FERNSHADE! EXIT"), lines[-3:])

    def test_a_policy_set_back_while_locked_is_set_again(self):
        before = self.set_administrators_policies()
        self.lock_with_phone_away()
        self.wait_policies({name: LOCKED for name in POLICY_NAMES}, "locked")

        # A policy refresh (or another program) sets two values back behind the cover.
        self.prefix.reg_set(SYSTEM_POLICIES, "DisableTaskMgr", 0, kind="REG_DWORD")
        self.prefix.reg_set(EXPLORER_POLICIES, "NoLogOff", 0, kind="REG_DWORD")
        self.wait_policies({name: LOCKED for name in POLICY_NAMES}, "set again while locked", timeout=5)
        self.assertEqual(self.count_log("POLICY NOT SET"), 0)

        self.set_world(PHONE_HERE)
        self.wait_unlocked()
        # The user's own NoLogOff comes back; Task Manager keeps what the refresh set.
        self.wait_policies(dict(before, DisableTaskMgr=("REG_DWORD", "0x0")), "unlocked")
        self.assertEqual(self.typed_values(RESTORE_KEY), {})


if __name__ == "__main__":
    unittest.main()
