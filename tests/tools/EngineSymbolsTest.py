#!/usr/bin/env python3
"""The engine's wxBase check (tools/engine_symbols.py) on nm listings of its
own: how it reads them, what it lets pass and what it fails."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import engine_symbols  # noqa: E402

# nm -D --defined-only of a base and a GUI library, versioned as Debian builds them.
BASE = """
0000000000123400 T _ZN7wxEvent5SkipEb@@WXU_3.2
0000000000123500 T wxNewEventType@@WXU_3.2
0000000000123600 D _ZTV13wxThreadEvent@@WXU_3.2
0000000000000000 A WXU_3.2
"""
GUI = """
0000000000223400 T _Z17wxBeginBusyCursorPK8wxCursor@@WXU_3.2
0000000000223500 D _ZTV14wxCommandEvent@@WXU_3.2
0000000000223600 T wxNewEventType@WXU_3.0
"""
# nm --undefined-only of an archive: each member's list after its name.
ENGINE = """
OrgEvents.cpp.o:
                 U _ZN7wxEvent5SkipEb
                 U _ZTV14wxCommandEvent
                 U memcpy

OutputPorts.cpp.o:
                 U _Z17wxBeginBusyCursorPK8wxCursor
                 U wxNewEventType

Quiet.cpp.o:
                 U _ZTV13wxThreadEvent
"""


class EngineSymbols(unittest.TestCase):
    def test_reading_nm(self):
        self.assertEqual(engine_symbols.defined_symbols(BASE),
                         {"_ZN7wxEvent5SkipEb", "wxNewEventType", "_ZTV13wxThreadEvent", "WXU_3.2"})
        objects = engine_symbols.undefined_by_object(ENGINE)
        self.assertEqual(sorted(objects), ["OrgEvents.cpp.o", "OutputPorts.cpp.o", "Quiet.cpp.o"])
        self.assertEqual(objects["OutputPorts.cpp.o"],
                         {"_Z17wxBeginBusyCursorPK8wxCursor", "wxNewEventType"})

    def test_cases(self):
        base = engine_symbols.defined_symbols(BASE)
        gui = engine_symbols.defined_symbols(GUI)
        cases = [
            # name, engine listing, exit status, lines the report holds
            ("GUI symbols are named per object, a symbol both define is base's", ENGINE, 1,
             ["OrgEvents.cpp.o: uses the GUI symbol _ZTV14wxCommandEvent",
              "OutputPorts.cpp.o: uses the GUI symbol _Z17wxBeginBusyCursorPK8wxCursor",
              "2 engine objects need the wx GUI libraries"]),
            ("wxBase and other libraries pass", "Quiet.cpp.o:\n    U _ZTV13wxThreadEvent\n    U memcpy\n", 0,
             ["uses no symbol of the wx GUI libraries"]),
            ("an empty engine passes", "", 0, ["uses no symbol"]),
        ]
        for name, listing, status, lines in cases:
            with self.subTest(name):
                found = engine_symbols.gui_uses(engine_symbols.undefined_by_object(listing), base, gui)
                got_status, text = engine_symbols.report(found)
                self.assertEqual(got_status, status, text)
                for line in lines:
                    self.assertIn(line, text)
                self.assertNotIn("wxNewEventType", text)

    def test_linker_items_resolve_to_files(self):
        with tempfile.TemporaryDirectory() as folder:
            lib = os.path.join(folder, "libwx_fake-3.2.so")
            open(lib, "w").close()
            self.assertEqual(engine_symbols.resolve([f"-L{folder}", "-pthread", "-lwx_fake-3.2", "", lib]),
                             [lib, lib])
            with self.assertRaises(FileNotFoundError):
                engine_symbols.resolve([f"-L{folder}", "-lwx_missing-3.2"])

    def test_the_command_fails_on_a_library_it_cannot_read(self):
        with tempfile.TemporaryDirectory() as folder:
            missing = os.path.join(folder, "libnone.a")
            self.assertEqual(engine_symbols.main(["--engine", missing, "--base=" + missing,
                                                  "--gui=" + missing]), 2)


if __name__ == "__main__":
    unittest.main()
