#!/usr/bin/env python3
"""The layer check (tools/layers.py) on small trees of its own: what it lets
pass, what it fails, and its report of folders that include each other."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import layers  # noqa: E402

LIST_HEAD = """engine:
  low mid
gui:
  top
known:
"""


class LayerCheck(unittest.TestCase):
    def run_check(self, files, known=()):
        with tempfile.TemporaryDirectory() as root:
            for rel, text in files.items():
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
            os.makedirs(os.path.join(root, "tools"), exist_ok=True)
            with open(os.path.join(root, "tools", "layers.txt"), "w", encoding="utf-8") as f:
                f.write(LIST_HEAD + "".join(f"{a} -> {b}\n" for a, b in known))
            return layers.check(root)

    def test_cases(self):
        cases = [
            # name, files, known list, exit status, text the output holds
            ("own and lower folders pass",
             {"src/mid/a.cpp": '#include "mid/a.h"\n#include "low/b.h"\n'}, (), 0, "Folder cycles: 0"),
            ("an include of a higher folder fails",
             {"src/low/a.cpp": '#include "mid/b.h"\n'}, (), 1, "low includes the higher folder mid"),
            ("an engine include of a GUI folder fails",
             {"src/mid/a.h": '#  include "top/Dlg.h"\n'}, (), 1, "src/mid/a.h -> top/Dlg.h"),
            ("a listed violation passes",
             {"src/low/a.cpp": '#include "mid/b.h"\n'}, [("src/low/a.cpp", "mid/b.h")], 0,
             "Known violations left: 1"),
            ("a listed violation that is gone fails",
             {"src/low/a.cpp": '#include "low/b.h"\n'}, [("src/low/a.cpp", "mid/b.h")], 1,
             "take it off the list"),
            ("an engine file with a wx GUI header fails",
             {"src/low/a.cpp": "#include <wx/dc.h>\n"}, (), 1, "wx GUI header"),
            ("an engine file with wx/wx.h fails",
             {"src/low/a.cpp": "#include <wx/wx.h>\n"}, (), 1, "src/low/a.cpp -> wx/wx.h"),
            ("an engine file with wx/wxprec.h fails",
             {"src/low/a.cpp": "#include <wx/wxprec.h>\n"}, (), 1, "wx GUI header"),
            ("an include of a higher folder written with ../ fails",
             {"src/low/a.cpp": '#include "../top/Dlg.h"\n'}, (), 1,
             "src/low/a.cpp -> ../top/Dlg.h: low includes the higher folder top"),
            ("an include of a higher folder through a lower one's ../ fails",
             {"src/low/a.h": '#include "low/../mid/b.h"\n'}, (), 1, "low includes the higher folder mid"),
            ("an include of a lower folder written with ../ passes",
             {"src/top/a.cpp": '#include "../low/b.h"\n'}, (), 0, "Folder cycles: 0"),
            ("an engine file with wx base headers passes",
             {"src/low/a.cpp": "#include <wx/string.h>\n#include <wx/thread.h>\n#include <wx/event.h>\n"},
             (), 0, ""),
            ("a GUI file may include wx GUI headers",
             {"src/top/a.cpp": "#include <wx/dialog.h>\n"}, (), 0, ""),
            ("a listed wx GUI header passes",
             {"src/low/a.cpp": "#include <wx/bitmap.h>\n"}, [("src/low/a.cpp", "wx/bitmap.h")], 0, ""),
            ("a folder outside the order fails",
             {"src/other/a.cpp": '#include "low/a.h"\n'}, (), 1, "not in the layer order"),
            ("folders that include each other are reported",
             {"src/low/a.cpp": '#include "mid/b.h"\n', "src/mid/b.cpp": '#include "low/a.h"\n'},
             [("src/low/a.cpp", "mid/b.h")], 0, "low <-> mid"),
        ]
        for name, files, known, status, text in cases:
            with self.subTest(name):
                code, out = self.run_check(files, known)
                self.assertEqual(code, status, out)
                self.assertIn(text, out)

    def test_a_broken_list_is_an_error_of_its_own(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "tools"))
            with open(os.path.join(root, "tools", "layers.txt"), "w", encoding="utf-8") as f:
                f.write(LIST_HEAD + "src/low/a.cpp mid/b.h\n")
            status, report = layers.check(root)
            self.assertEqual(status, 2)
            self.assertIn("from-file -> header", report)


if __name__ == "__main__":
    unittest.main()
