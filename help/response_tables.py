"""Writes the tables of response_times.htm from the runs of presence-sim recorded in
bluetooth/PRESENCE.md, so that the help and the measurements cannot drift apart.

    response_tables.py PRESENCE.md PAGE

PAGE is rewritten in place: each line "<!-- presence-sim: NAME -->" becomes the table NAME.
The runs are the blocks after "One phone, after:" and "A second chosen phone, away, after:".
"""

import re
import sys

LABELS = {0: "0 (Fast)", 5: "5 (Default)", 10: "10 (Slow)"}
DEFAULT_POSITION = 5


def runs(presence_doc, heading):
    """{(position, loss): row} of the presence-sim output that follows `heading`."""
    text = presence_doc.split("\n" + heading + "\n", 1)
    if len(text) != 2:
        raise SystemExit("response_tables: no run %r in the presence document" % heading)
    block = text[1].split("```", 2)[1]
    rows = {}
    for line in block.splitlines():
        fields = line.split()
        if len(fields) == 13 and fields[0].isdigit():
            rows[(int(fields[0]), fields[2])] = {
                "delay": fields[1], "false": fields[3], "bound": fields[4],
                "leave": fields[5:8], "return": fields[9:12]}
    if not rows:
        raise SystemExit("response_tables: the run %r has no rows" % heading)
    return rows


def per_day(text):
    """A false-lock rate as a reader takes it in."""
    value = float(text)
    if value == 0:
        return "none measured"
    if value < 1:
        return "once in %d days" % round(1 / value)
    return "%s a day" % ("%.3g" % value)


def lock_table(one):
    lines = ['<table class="figures">',
             "<tr><th>Slider position</th><th>Wait</th>"
             "<th>Lock after you leave (s): typical / 95 of 100 / longest</th>"
             "<th>False locks per 8-hour day, 5 in 100 answers lost</th><th>the same, 20 in 100 lost</th></tr>"]
    for position in sorted({p for p, _ in one}):
        calm, some, many = one[(position, "0.00")], one[(position, "0.05")], one[(position, "0.20")]
        lines.append("<tr><td>%s</td><td>%s</td><td>%s</td><td>%s</td><td>%s</td></tr>" % (
            LABELS.get(position, str(position)), calm["delay"].replace("s", " s"),
            " / ".join(calm["leave"]), per_day(some["false"]), per_day(many["false"])))
    lines.append("</table>")
    return "\n".join(lines)


def return_table(one, two):
    cases = (("One chosen phone, no answer lost", one, "0.00"),
             ("One chosen phone, 5 in 100 answers lost", one, "0.05"),
             ("One chosen phone, 20 in 100 answers lost", one, "0.20"),
             ("A second chosen phone away, no answer lost", two, "0.00"),
             ("A second chosen phone away, 5 in 100 answers lost", two, "0.05"))
    lines = ['<table class="figures">',
             "<tr><th>Case</th><th>Cover gone after you come back (s): typical / 95 of 100 / longest</th></tr>"]
    for name, rows, loss in cases:
        lines.append("<tr><td>%s</td><td>%s</td></tr>" % (name, " / ".join(rows[(DEFAULT_POSITION, loss)]["return"])))
    lines.append("</table>")
    return "\n".join(lines)


def main(doc_path, page_path):
    with open(doc_path, encoding="utf-8") as f:
        doc = f.read()
    one = runs(doc, "One phone, after:")
    two = runs(doc, "A second chosen phone, away, after:")
    tables = {"lock": lock_table(one), "return": return_table(one, two)}
    with open(page_path, encoding="cp1252") as f:
        page = f.read()
    used = set()

    def table(match):
        used.add(match.group(1))
        return tables[match.group(1)]

    page = re.sub(r"<!-- presence-sim: (\w+) -->", table, page)
    if used != set(tables):
        raise SystemExit("response_tables: %s lacks the places for %s" % (page_path, sorted(set(tables) - used)))
    with open(page_path, "w", encoding="cp1252") as f:
        f.write(page)


if __name__ == "__main__":
    main(*sys.argv[1:])
