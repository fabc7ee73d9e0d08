"""Group Policy as an administrator sets it: values under SOFTWARE\\Policies\\Fernshade of the
computer (HKLM) and of the user (HKCU) in the real registry of the test's prefix, read at start
and again when Windows announces a policy change (WM_SETTINGCHANGE "Policy"). What a user sees:
the tray menu's greyed items, the settings window's greyed controls showing the values in use
with one line saying so, the access password asked under the policy's Access; and what stays:
settings.txt holding the user's own values, which come back when the policy is removed."""

import unittest

import test_settings
from harness import parse_settings_record, wait_for
from tray_support import ACTIVE_MENU, FALLBACK_PASSWORD, PHONE_AWAY

COMPUTER = r"HKLM\SOFTWARE\Policies\Fernshade"
USER = r"HKCU\SOFTWARE\Policies\Fernshade"

# Control ids of the settings window.
SL_LOCK, SL_UNLOCK, CMB_INACTIVITY_PHONE = 1020, 1021, 1022
CH_LOGON_SECURITY, CMB_LOGON_SECURITY, CH_DEFAULT_LOGOFF, CH_PASSWORD_ACCESS = 1064, 1065, 1066, 1067
LBL_POLICY_PHONE, LBL_POLICY_SECURITY = 1090, 1091
NOTICE = "Some settings are managed by your organization."
PHONE_PAGE, SECURITY_PAGE = 1, 3

# OperationMode 1 is stored back as 0: the sign that OK has written the record.
USERS_OWN = dict(OperationMode=1, Active=1, LockTimePhone=7, UnlockTimePhone=1, LogonAttempts=4, LogonSecurity=0,
                 DefaultLogoff=0, Access=0)
IGNORED = "POLICY VALUE IGNORED: HKLM\\SOFTWARE\\Policies\\Fernshade\\UnlockTimePhone"


class PolicyTest(test_settings.SettingsTestCase):

    def set_policy(self, key, name, value):
        self.prefix.reg_set(key, name, value, "REG_DWORD")

    def announce_policy_change(self):
        self.driver.setting_change("Policy")

    def stored(self):
        return parse_settings_record(self.settings_bytes())

    def page_state(self, page, controls):
        """{id: (enabled, check or position or text)} of some controls of one page."""
        self.show_page(page)
        found = self.controls()
        state = {}
        for control_id in controls:
            c = found[control_id]
            shown = c.get("position", c.get("check", c["title"]))
            state[control_id] = (c["enabled"], shown)
        return state

    def test_a_policy_at_start_greys_what_it_sets_and_the_record_keeps_the_users_values(self):
        self.set_policy(COMPUTER, "LockTimePhone", 2)
        self.set_policy(USER, "LockTimePhone", 9)  # the computer's value wins
        self.set_policy(USER, "LogonAttempts", 8)
        self.set_policy(COMPUTER, "NoExit", 1)
        self.set_policy(USER, "NoInactivate", 1)
        self.set_policy(COMPUTER, "UnlockTimePhone", 11)  # out of range: ignored and told
        self.start_settings_test(**USERS_OWN)

        managed_menu = dict(ACTIVE_MENU, **{"&Exit": (False, False), "&Inactivate": (False, False)})
        self.wait_menu_states(managed_menu)
        self.wait_log_line(IGNORED)

        self.open_settings()
        self.assertEqual(self.page_state(PHONE_PAGE, [SL_LOCK, SL_UNLOCK, CMB_INACTIVITY_PHONE, LBL_POLICY_PHONE]), {
            SL_LOCK: (False, 2), SL_UNLOCK: (True, 1), CMB_INACTIVITY_PHONE: (True, "5"),
            LBL_POLICY_PHONE: (True, NOTICE)})
        security = self.page_state(SECURITY_PAGE, [CH_LOGON_SECURITY, CMB_LOGON_SECURITY, CH_PASSWORD_ACCESS,
                                                   LBL_POLICY_SECURITY])
        self.assertEqual(security, {CH_LOGON_SECURITY: (True, 0), CMB_LOGON_SECURITY: (False, " 8"),
                                    CH_PASSWORD_ACCESS: (True, 0), LBL_POLICY_SECURITY: (True, NOTICE)})
        self.screenshot("settings-managed.png")

        # OK stores the window's settings: the user's own values where a policy sets one.
        self.press("OK")
        self.wait_hidden()
        self.wait_settings_field("OperationMode", 0)
        record = self.stored()
        self.assertEqual((record["LockTimePhone"], record["LogonAttempts"], record["UnlockTimePhone"]), (7, 4, 1))

        # The same policy announced again: nothing new to tell.
        self.announce_policy_change()
        self.wait_menu_states(managed_menu)
        self.assertEqual(self.count_log(IGNORED), 1)

        # The policy removed: the user's values in use again, and every control and item back.
        self.prefix.wine(["reg", "delete", COMPUTER, "/f"])
        self.prefix.wine(["reg", "delete", USER, "/f"])
        self.announce_policy_change()
        self.wait_menu_states(ACTIVE_MENU)
        self.open_settings()
        self.assertEqual(self.page_state(PHONE_PAGE, [SL_LOCK, LBL_POLICY_PHONE]), {
            SL_LOCK: (True, 7), LBL_POLICY_PHONE: (True, "")})
        self.assertEqual(self.page_state(SECURITY_PAGE, [CMB_LOGON_SECURITY, LBL_POLICY_SECURITY]), {
            CMB_LOGON_SECURITY: (True, " 4"), LBL_POLICY_SECURITY: (True, "")})
        self.press("Cancel")
        self.wait_hidden()
        self.assertEqual(self.count_log(IGNORED), 1)

    def test_a_policy_announced_while_running_asks_the_access_password_and_is_never_stored(self):
        self.start_settings_test(**USERS_OWN)
        self.wait_menu_states(ACTIVE_MENU)
        self.set_policy(USER, "Access", 1)
        self.set_policy(COMPUTER, "DefaultLogoff", 1)
        self.announce_policy_change()

        # The user never chose the password before the settings: the policy asks it.
        self.pick("&Settings...")
        self.answer_access_prompt(FALLBACK_PASSWORD)
        self.window = wait_for(self.settings_window, 10, "the settings window")
        self.assertEqual(self.page_state(SECURITY_PAGE, [CH_DEFAULT_LOGOFF, CH_PASSWORD_ACCESS, CMB_LOGON_SECURITY,
                                                         LBL_POLICY_SECURITY]), {
            CH_DEFAULT_LOGOFF: (False, 1), CH_PASSWORD_ACCESS: (False, 1), CMB_LOGON_SECURITY: (True, " 4"),
            LBL_POLICY_SECURITY: (True, NOTICE)})
        self.assertEqual(self.page_state(PHONE_PAGE, [SL_LOCK, LBL_POLICY_PHONE]), {
            SL_LOCK: (True, 7), LBL_POLICY_PHONE: (True, "")})
        self.press("OK")
        self.wait_hidden()
        self.wait_settings_field("OperationMode", 0)
        record = self.stored()
        self.assertEqual((record["Access"], record["DefaultLogoff"], record["LockTimePhone"]), (0, 0, 7))

    def test_the_policys_lock_delay_is_the_one_in_use(self):
        # The user's slowest position means 192 s of absence before the lock: only the policy's
        # fastest one can bring the cover within the test.
        self.set_policy(COMPUTER, "LockTimePhone", 0)
        self.start_settings_test(**dict(USERS_OWN, LockTimePhone=9))
        self.set_world(PHONE_AWAY)
        self.wait_locked(timeout=25)
        self.assertEqual(self.stored()["LockTimePhone"], 9)


if __name__ == "__main__":
    unittest.main()
