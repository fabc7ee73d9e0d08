"""Every line of the security log also reaches the Windows Event Log, with its own event id and
type. Wine keeps no event log, but it writes each reported event to its debug channels: the call
with its type and id (advapi), then each insertion string on the channel of its type (eventlog)."""

import os
import re
import unittest

from harness import settings_record, wait_for
from test_locking import CHOSEN, CoverTestCase, PHONE_AWAY, PHONE_HERE

# The call and its strings, as Wine's event log stub writes them.
REPORT_CALL = re.compile(r"fixme:advapi:ReportEventW \(\w+,0x(\w{4}),0x\w{4},0x(\w{8}),")
REPORT_STRING = re.compile(r"(trace|warn|err):eventlog:ReportEventW L\"(.*)\"$")
INFORMATION, WARNING, ERROR = 4, 2, 1
CHANNEL = {INFORMATION: "trace", WARNING: "warn", ERROR: "err"}


class EventLogTest(CoverTestCase):

    def events(self):
        """Each reported event as (type, id, [insertion strings])."""
        events = []
        with open(os.path.join(self.folder, "program-output.txt"), "rb") as f:
            for line in f.read().decode("latin-1").splitlines():
                call = REPORT_CALL.search(line)
                if call:
                    events.append((int(call.group(1), 16), int(call.group(2), 16), []))
                    continue
                string = REPORT_STRING.search(line)
                if string and events:
                    kind, _, strings = events[-1]
                    self.assertEqual(string.group(1), CHANNEL.get(kind), line)
                    strings.append(string.group(2))
        return events

    def test_a_lock_a_wrong_password_and_an_unlock_each_report_their_event(self):
        self.start_program(world=PHONE_AWAY, settings=settings_record(LockTimePhone=9), favorites=CHOSEN,
                           env={"WINEDEBUG": "-all,fixme+advapi,+eventlog"})
        self.wait_main_window()
        self.wait_tray_icon()
        self.lock_from_tray()
        self.wait_locked(timeout=5)
        self.enter_password("rose")
        self.wait_log_line("FERNSHADE! PASSWORD FAILED")
        self.set_world(PHONE_HERE)
        self.wait_unlocked()

        expected = [(INFORMATION, 1000, "FERNSHADE! STARTED"), (INFORMATION, 1010, "COMPUTER LOCKED"),
                    (WARNING, 1020, "FERNSHADE! PASSWORD FAILED"), (INFORMATION, 1011, "COMPUTER UNLOCKED")]

        def reported():
            return [(kind, event_id, strings[1] if len(strings) > 1 else None)
                    for kind, event_id, strings in self.events()]
        wait_for(lambda: reported() == expected, 5, "the four events %r, not %r" % (expected, reported()))
        # The first string names the Windows user, as the description's %1 does.
        self.assertTrue(all(strings and strings[0] for _, _, strings in self.events()), self.events())
        # The file log is as it was: one line for each.
        self.assertEqual([self.count_log(text) for _, _, text in expected], [1, 1, 1, 1])


if __name__ == "__main__":
    unittest.main()
