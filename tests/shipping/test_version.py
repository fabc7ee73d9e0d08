"""Version information: the program, the hook library and the installer each carry a version
resource (what Windows' file properties show) with the product name and the project's one
version number.

Environment:
  FERNSHADE_VERSION    the project's VERSION, e.g. 1.0.0
  FERNSHADE_E2E_DIST   the program folder
  FERNSHADE_INSTALLER  the installer
"""

import os
import re
import struct
import unittest

VERSION = os.environ.get("FERNSHADE_VERSION", "")
DIST = os.environ.get("FERNSHADE_E2E_DIST", "")
INSTALLER = os.environ.get("FERNSHADE_INSTALLER", "")
RT_VERSION = 16


def _rva_to_offset(sections, rva):
    for virtual, size, raw in sections:
        if virtual <= rva < virtual + size:
            return rva - virtual + raw
    raise ValueError("address %#x lies in no section" % rva)


def version_resource(path):
    """The bytes of the first RT_VERSION resource of a PE file, or None."""
    with open(path, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("%s is no PE file" % path)
    sections_count = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    resource_rva, resource_size = struct.unpack_from("<II", data, directories + 2 * 8)
    if not resource_rva:
        return None
    sections = []
    for i in range(sections_count):
        header = optional + optional_size + 40 * i
        virtual_size, virtual, raw_size, raw = struct.unpack_from("<IIII", data, header + 8)
        sections.append((virtual, max(virtual_size, raw_size), raw))
    root = _rva_to_offset(sections, resource_rva)

    def entries(directory):
        named, ids = struct.unpack_from("<HH", data, directory + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, directory + 16 + 8 * i)
            yield name, target

    for type_id, type_target in entries(root):
        if type_id != RT_VERSION or not type_target & 0x80000000:
            continue
        names = root + (type_target & 0x7FFFFFFF)
        for _, name_target in entries(names):
            languages = root + (name_target & 0x7FFFFFFF)
            for _, leaf in entries(languages):
                data_rva, size = struct.unpack_from("<II", data, root + leaf)
                start = _rva_to_offset(sections, data_rva)
                return data[start:start + size]
    return None


def _align(offset):
    return (offset + 3) & ~3


def _block(data, offset):
    """One VS_VERSIONINFO node: (key, value bytes, children offsets, end)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    key_end = offset + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[offset + 6:key_end].decode("utf-16-le")
    value_start = _align(key_end + 2)
    value_bytes = value_length * 2 if kind == 1 else value_length
    value = data[value_start:value_start + value_bytes]
    children, child = [], _align(value_start + value_bytes)
    while child < end:
        child_length = struct.unpack_from("<H", data, child)[0]
        if child_length == 0:
            break
        children.append(child)
        child = _align(child + child_length)
    return key, value, children


def version_strings(path):
    """The StringFileInfo strings of a file's version resource, and its fixed file version."""
    data = version_resource(path)
    if data is None:
        return None, None
    key, fixed, children = _block(data, 0)
    assert key == "VS_VERSION_INFO", key
    signature, _, ms, ls = struct.unpack_from("<IIII", fixed, 0)
    assert signature == 0xFEEF04BD
    file_version = "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    strings = {}
    for child in children:
        child_key, _, tables = _block(data, child)
        if child_key != "StringFileInfo":
            continue
        for table in tables:
            for entry in _block(data, table)[2]:
                name, value, _ = _block(data, entry)
                strings[name] = value.decode("utf-16-le").rstrip("\0")
    return strings, file_version


class VersionInformationTest(unittest.TestCase):

    def check(self, path, description_part):
        self.assertTrue(os.path.isfile(path), "%s was not built" % path)
        strings, file_version = version_strings(path)
        self.assertIsNotNone(strings, "%s has no version information" % path)
        self.assertEqual(strings.get("ProductName"), "Bluetooth PC Fernshade!")
        self.assertEqual(strings.get("ProductVersion"), VERSION)
        self.assertEqual(strings.get("FileVersion"), VERSION)
        self.assertEqual(file_version, VERSION + ".0")
        self.assertIn(description_part, strings.get("FileDescription", ""))
        self.assertEqual(strings.get("CompanyName"), "Fernshade")
        self.assertRegex(strings.get("LegalCopyright", ""), r"^Copyright \(C\) 20\d\d The Fernshade project$")

    def test_version_is_the_projects(self):
        self.assertRegex(VERSION, r"^\d+\.\d+\.\d+$")

    def test_program_and_hook_library(self):
        for name, description in (("fernshade.exe", "Bluetooth PC Fernshade!"),
                                  (os.path.join("dll", "keyblock.dll"), "input hook library")):
            with self.subTest(file=name):
                self.check(os.path.join(DIST, name), description)

    def test_about_page_shows_the_same_version(self):
        with open(os.path.join(DIST, "fernshade.exe"), "rb") as f:
            program = f.read()
        captions = set(m.decode("latin-1") for m in
                       re.findall(rb"Bluetooth PC Fernshade! version ([ -~]*)\0", program))
        self.assertEqual(captions, {VERSION}, "the version the About page shows")

    def test_installer(self):
        self.check(INSTALLER, "Setup")
        self.assertEqual(os.path.basename(INSTALLER), "fernshade-setup-%s.exe" % VERSION)


if __name__ == "__main__":
    unittest.main()
