"""The help file: its project compiles, and the compiled file, read back with Debian's CHM
reader (extract_chmLib, package libchm-bin), holds every topic the program opens, a table of
contents and an index that point at real topics, and no broken link.

The tables of response_times.htm are the presence-sim runs recorded in bluetooth/PRESENCE.md,
the version the help names is the build's, and every picture a page shows is in the file.

Environment:
  FERNSHADE_HELP_FILE   the compiled Help_Fernshade.chm of the program folder
  FERNSHADE_SOURCE_DIR  the top of the source tree
  FERNSHADE_VERSION     the project's VERSION, e.g. 1.0.0
"""

import glob
import html.parser
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
import urllib.parse

SOURCE_DIR = os.environ.get("FERNSHADE_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
HELP_SOURCES = os.path.join(SOURCE_DIR, "help")
HELP_FILE = os.environ.get("FERNSHADE_HELP_FILE", "")
VERSION = os.environ.get("FERNSHADE_VERSION", "")
PRESENCE_DOC = os.path.join(SOURCE_DIR, "bluetooth", "PRESENCE.md")

# Topics the program opens by name besides the default topic: the help button of the hidden
# frame for Bluetooth mice and keyboards. Any "::/topic.htm" in the program's sources is added.
NAMED_TOPICS = {"settings_withphone.htm"}
PROGRAM_FOLDERS = ("engine", "lockscreen", "bluetooth", "phones", "settings", "security", "platform",
                   "firstrun", "ui")


class LinkCollector(html.parser.HTMLParser):
    """Every link and reference of a page, the anchors it defines, and its title."""

    def __init__(self):
        super().__init__()
        self.links = []
        self.anchors = set()
        self.title = ""
        self._in_title = False
        self.sitemap = []  # (Name, Local) of a .hhc or .hhk file
        self._entry = None
        self.images = []  # the attributes of every <img>
        self.tables = []  # each table: its rows, each row its cells' text
        self._cell = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        for name in ("href", "src"):
            if a.get(name):
                self.links.append(a[name])
        for name in ("id", "name"):
            if a.get(name) and tag != "param":
                self.anchors.add(a[name])
        if tag == "title":
            self._in_title = True
        if tag == "object" and (a.get("type") or "").lower() == "text/sitemap":
            self._entry = {}
        if tag == "param" and self._entry is not None:
            self._entry[(a.get("name") or "").lower()] = a.get("value") or ""
        if tag == "img":
            self.images.append(a)
        if tag == "table":
            self.tables.append([])
        if tag == "tr" and self.tables:
            self.tables[-1].append([])
        if tag in ("td", "th"):
            self._cell = ""

    def handle_endtag(self, tag):
        if tag == "title":
            self._in_title = False
        if tag == "object" and self._entry is not None:
            self.sitemap.append((self._entry.get("name", ""), self._entry.get("local")))
            self._entry = None
        if tag in ("td", "th") and self._cell is not None and self.tables and self.tables[-1]:
            self.tables[-1][-1].append(" ".join(self._cell.split()))
            self._cell = None

    def handle_data(self, data):
        if self._in_title:
            self.title += data
        if self._cell is not None:
            self._cell += data


def parse(path):
    collector = LinkCollector()
    with open(path, encoding="cp1252") as f:
        collector.feed(f.read())
    return collector


def system_entries(path):
    """The records of the compiled file's #SYSTEM object: {code: bytes}. Code 2 is the
    default topic, 0 the contents file, 1 the index file, 3 the title."""
    with open(path, "rb") as f:
        data = f.read()
    entries, offset = {}, 4  # a DWORD version comes first
    while offset + 4 <= len(data):
        code, length = struct.unpack_from("<HH", data, offset)
        entries[code] = data[offset + 4:offset + 4 + length].rstrip(b"\0")
        offset += 4 + length
    return entries


def topics_opened_by_program():
    topics = set(NAMED_TOPICS)
    for folder in PROGRAM_FOLDERS:
        for path in glob.glob(os.path.join(SOURCE_DIR, folder, "**", "*.*"), recursive=True):
            if not path.endswith((".cpp", ".h")):
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f:
                    code = re.sub(r"(^|\s)//.*$", "", line)  # comments may name an example topic
                    if not code.lstrip().startswith("*"):
                        topics.update(re.findall(r'"[^"]*::/([A-Za-z0-9_.-]+\.html?)"', code))
    return topics


def presence_runs(heading):
    """{(position, loss): the fields of its line} of a presence-sim run recorded in PRESENCE.md."""
    with open(PRESENCE_DOC, encoding="utf-8") as f:
        text = f.read()
    block = text.split("\n%s\n" % heading, 1)[1].split("```")[1]
    rows = {}
    for line in block.splitlines():
        fields = line.split()
        if len(fields) == 13 and fields[0].isdigit():
            rows[(int(fields[0]), fields[2])] = fields
    return rows


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError("%s is no PNG file" % path)
    return struct.unpack(">II", head[16:24])


class HelpProjectTest(unittest.TestCase):

    def test_project_compiles_without_warnings(self):
        with tempfile.TemporaryDirectory() as work:
            output = os.path.join(work, "out", "Help_Fernshade.chm")
            proc = subprocess.run(["bash", os.path.join(HELP_SOURCES, "compile.sh"), output, VERSION, PRESENCE_DOC],
                                  capture_output=True, text=True, timeout=120)
            self.assertEqual(proc.returncode, 0, proc.stdout + proc.stderr)
            self.assertGreater(os.path.getsize(output), 10000)

    def test_a_link_to_a_missing_file_fails_the_compile(self):
        with tempfile.TemporaryDirectory() as work:
            broken = os.path.join(work, "help")
            shutil.copytree(HELP_SOURCES, broken)
            page = os.path.join(broken, "support.htm")
            with open(page, encoding="cp1252") as f:
                text = f.read()
            with open(page, "w", encoding="cp1252") as f:
                f.write(text.replace("</body>", '<a href="no_such_topic.htm">gone</a>\n</body>'))
            proc = subprocess.run(["bash", os.path.join(broken, "compile.sh"), os.path.join(work, "x.chm"),
                                   VERSION, PRESENCE_DOC],
                                  capture_output=True, text=True, timeout=120)
            self.assertNotEqual(proc.returncode, 0)
            self.assertIn("no_such_topic.htm", proc.stderr)
            self.assertFalse(os.path.exists(os.path.join(work, "x.chm")))

    def test_a_compile_without_a_version_fails(self):
        with tempfile.TemporaryDirectory() as work:
            proc = subprocess.run(["bash", os.path.join(HELP_SOURCES, "compile.sh"), os.path.join(work, "x.chm"),
                                   "", PRESENCE_DOC], capture_output=True, text=True, timeout=120)
            self.assertNotEqual(proc.returncode, 0)
            self.assertFalse(os.path.exists(os.path.join(work, "x.chm")))

    def test_every_picture_of_the_sources_is_shown_and_compiled_in(self):
        with open(os.path.join(HELP_SOURCES, "Help_Fernshade.hhp"), encoding="cp1252") as f:
            listed = f.read().split("[FILES]", 1)[1].split()
        shown = set()
        for path in glob.glob(os.path.join(HELP_SOURCES, "*.htm")):
            shown.update(image.get("src") for image in parse(path).images)
        pictures = sorted(os.path.basename(p) for p in glob.glob(os.path.join(HELP_SOURCES, "*.png")))
        self.assertEqual(sorted(p for p in pictures if p not in shown), [], "pictures no page shows")
        self.assertEqual(sorted(p for p in pictures if p not in listed), [], "pictures missing from [FILES]")


class CompiledHelpTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        if not os.path.isfile(HELP_FILE):
            raise AssertionError("no compiled help file at %r (build the program first)" % HELP_FILE)
        cls.work = tempfile.mkdtemp(prefix="fernshade-help-")
        cls.root = os.path.join(cls.work, "chm")
        proc = subprocess.run(["extract_chmLib", HELP_FILE, cls.root], capture_output=True, text=True, timeout=60)
        if proc.returncode != 0:
            raise AssertionError("extract_chmLib failed: %s%s" % (proc.stdout, proc.stderr))
        cls.files = set()
        for folder, _, names in os.walk(cls.root):
            for name in names:
                cls.files.add(os.path.relpath(os.path.join(folder, name), cls.root).replace(os.sep, "/"))
        cls.pages = sorted(f for f in cls.files if f.endswith(".htm"))
        cls.parsed = dict((f, parse(os.path.join(cls.root, f))) for f in cls.pages)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def target_problem(self, page, link):
        """None when `link`, found in `page`, leads to an existing file and anchor; else why not."""
        parts = urllib.parse.urlsplit(link)
        if parts.scheme in ("http", "https", "mailto"):
            return None
        if parts.scheme or parts.netloc:
            return "a link that leaves the help file"
        path = parts.path
        target = os.path.normpath(os.path.join(os.path.dirname(page), path)).replace(os.sep, "/") if path else page
        if target not in self.files:
            return "no file %s" % target
        if parts.fragment:
            if not target.endswith(".htm"):
                return "an anchor in a file that is no page"
            if parts.fragment not in self.parsed[target].anchors:
                return "no anchor #%s in %s" % (parts.fragment, target)
        return None

    def test_every_topic_the_program_opens_is_there(self):
        system = system_entries(os.path.join(self.root, "#SYSTEM"))
        default_topic = system.get(2, b"").decode("cp1252")
        self.assertTrue(default_topic, "the help file names no default topic")
        expected = topics_opened_by_program() | {default_topic}
        missing = sorted(t for t in expected if t not in self.files)
        self.assertEqual(missing, [], "topics the program opens but the help file lacks")

    def test_every_project_file_was_compiled_in(self):
        with open(os.path.join(HELP_SOURCES, "Help_Fernshade.hhp"), encoding="cp1252") as f:
            project = f.read()
        listed = project.split("[FILES]", 1)[1].split()
        self.assertEqual(sorted(f for f in listed if f not in self.files), [])
        on_disk = sorted(os.path.basename(p) for p in glob.glob(os.path.join(HELP_SOURCES, "*.htm")))
        self.assertEqual(sorted(f for f in listed if f.endswith(".htm")), on_disk,
                         "every page of help/ is listed in the project")

    def test_no_link_is_broken(self):
        broken = []
        for page, parsed in self.parsed.items():
            for link in parsed.links:
                problem = self.target_problem(page, link)
                if problem:
                    broken.append("%s -> %s: %s" % (page, link, problem))
        self.assertEqual(broken, [])
        self.assertGreater(sum(len(p.links) for p in self.parsed.values()), 50, "the pages link to each other")

    def test_contents_and_index_lead_to_topics(self):
        for name in ("toc.hhc", "index.hhk"):
            with self.subTest(name=name):
                self.assertIn(name, self.files)
                entries = parse(os.path.join(self.root, name)).sitemap
                self.assertGreater(len(entries), 10)
                broken = ["%s -> %s: %s" % (title, local, self.target_problem("", local))
                          for title, local in entries if local and self.target_problem("", local)]
                self.assertEqual(broken, [])
                self.assertTrue(all(title.strip() for title, _ in entries), "every entry has a name")
        in_contents = set(local.split("#")[0] for _, local in parse(os.path.join(self.root, "toc.hhc")).sitemap
                          if local)
        self.assertEqual(sorted(set(self.pages) - in_contents), [], "every page is in the table of contents")

    def test_response_tables_are_the_measured_runs(self):
        one = presence_runs("One phone, after:")
        two = presence_runs("A second chosen phone, away, after:")
        tables = self.parsed["response_times.htm"].tables
        lock = [t for t in tables if "Lock after you leave" in " ".join(t[0])]
        back = [t for t in tables if "Cover gone after you come back" in " ".join(t[0])]
        self.assertEqual((len(lock), len(back)), (1, 1), "the page shows the lock and the return table")
        rows = lock[0][1:]
        self.assertEqual([int(r[0].split()[0]) for r in rows], sorted({p for p, _ in one}))
        for row in rows:
            position = int(row[0].split()[0])
            with self.subTest(position=position):
                calm = one[(position, "0.00")]
                self.assertEqual(row[1], calm[1].replace("s", " s"))
                self.assertEqual(row[2], " / ".join(calm[5:8]))
                for cell, loss in ((row[3], "0.05"), (row[4], "0.20")):
                    measured = float(one[(position, loss)][3])
                    if measured == 0:
                        self.assertEqual(cell, "none measured")
                    elif cell.startswith("once in "):
                        self.assertEqual(int(cell.split()[2]), round(1 / measured))
                    else:
                        self.assertAlmostEqual(float(cell.split()[0]) / measured, 1, delta=0.005)
        cases = dict((r[0], r[1]) for r in back[0][1:])
        self.assertEqual(cases.pop("One chosen phone, no answer lost"), " / ".join(one[(5, "0.00")][9:12]))
        self.assertEqual(cases.pop("A second chosen phone away, no answer lost"), " / ".join(two[(5, "0.00")][9:12]))
        measured = set(" / ".join(r[9:12]) for r in list(one.values()) + list(two.values()))
        self.assertEqual(sorted(v for v in cases.values() if v not in measured), [])

    def test_the_version_named_is_the_builds(self):
        self.assertRegex(VERSION, r"^\d+\.\d+\.\d+$")
        named = {}
        for page in self.pages:
            with open(os.path.join(self.root, page), encoding="cp1252") as f:
                text = f.read()
            self.assertNotIn("@VERSION@", text, page)
            for version in (re.findall(r"version\s+(\d+(?:\.\d+)*(?:\s*RC\s*\d+)?)", text, re.I)
                            + re.findall(r"fernshade-setup-([^<\s]*)\.exe", text)):
                named.setdefault(version, set()).add(page)
        self.assertEqual(sorted(named), [VERSION], named)
        self.assertTrue({"settings_other.htm", "support.htm", "install.htm"} <= named[VERSION])

    def test_every_picture_is_in_the_file_at_its_natural_size_with_an_alt_text(self):
        shown = 0
        for page, parsed in self.parsed.items():
            for image in parsed.images:
                shown += 1
                src = image.get("src", "")
                with self.subTest(page=page, picture=src):
                    self.assertIn(src, self.files)
                    self.assertTrue((image.get("alt") or "").strip(), "a picture without an alt text")
                    width, height = png_size(os.path.join(self.root, src))
                    self.assertEqual((image.get("width"), image.get("height")), (str(width), str(height)))
        self.assertGreaterEqual(shown, 10, "the padlocks, the menu, the cover, the search window, five pages")

    def test_every_page_has_a_title_and_a_heading(self):
        for page, parsed in self.parsed.items():
            with self.subTest(page=page):
                self.assertTrue(parsed.title.strip())
                with open(os.path.join(self.root, page), encoding="cp1252") as f:
                    self.assertRegex(f.read(), r"<h1>[^<]+</h1>")


if __name__ == "__main__":
    unittest.main()
