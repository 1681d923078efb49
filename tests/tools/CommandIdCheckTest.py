#!/usr/bin/env python3
"""The command id check (tools/check_command_ids.sh) on small trees of its
own: a number of the id range where commands go fails, written directly or
first given a name of its own; names from the id header and numbers that are
not ids pass. The same for the disposition editor's edit kinds and row
formats: a number where a kind or format goes fails, their names pass."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                      "check_command_ids.sh")


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "src"))
        os.makedirs(os.path.join(root, "tests"))
        for rel, text in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run(["bash", SCRIPT, root], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


class CommandIdCheck(unittest.TestCase):
    def test_cases(self):
        cases = [
            # name, files, exit status, text the output holds
            ("a name from the id header passes",
             {"src/app/a.cpp": "EVT_MENU(OrgCmd::Panic, A::OnPanic)\n",
              "src/foundation/OrgCommandIds.h": "constexpr int Panic = 6005;\n"},
             0, "No command id"),
            ("a bare number in an event table fails",
             {"src/app/a.cpp": "EVT_MENU(6005, A::OnPanic)\n"}, 1, "src/app/a.cpp:1:"),
            ("a bare number sent as a command fails",
             {"tests/app/t.cpp": "frame->ProcessCommand(7100);\n"}, 1, "tests/app/t.cpp:1:"),
            ("an id held in a variable and sent fails",
             {"src/app/a.cpp": "const int panic = 6005;\nframe->ProcessCommand(panic);\n"},
             1, "src/app/a.cpp:2:"),
            ("an id held in an enumerator and bound fails",
             {"src/console/a.h": "enum { Reload = 6002 };\n",
              "src/console/a.cpp": "EVT_MENU(Reload, A::OnReload)\n"},
             1, "src/console/a.cpp:1:"),
            ("an id held in a variable and compared fails",
             {"src/app/a.cpp": "int setzer(8200);\nswitch (id) { case setzer: break; }\n"},
             1, "held in names of their own"),
            ("a number of the range that goes nowhere a command goes passes",
             {"src/sound/a.cpp": "const int frames = 6005;\nbuffer.resize(frames);\n"},
             0, "No command id"),
            ("a source file's local name does not count in another file",
             {"tests/app/a.cpp": "const size_t window = 8820;\n",
              "tests/app/b.cpp": "auto* w = dialog->FindWindow(window);\n"},
             0, "No command id"),
            ("a commented line passes",
             {"src/app/a.cpp": "// EVT_MENU(6005, A::OnPanic) was the old row\n"}, 0, "No command id"),
            ("the loading dialog's own control ids pass",
             {"src/app/OrgProgressDlg.h": "enum : int { IdManagedButton = 6010 };\n",
              "src/app/OrgProgressDlg.cpp": "EVT_BUTTON(IdManagedButton, D::OnManaged)\n"},
             0, "No command id"),
            # The editor's edit kinds and row formats.
            ("a kind's prompt slot written as a number fails",
             {"tests/editor/t.cpp": "EditorTables().modify[61] = prompt;\n"},
             1, "tests/editor/t.cpp:1:"),
            ("a number as a case of a switch over the kind fails",
             {"src/editor/a.cpp": "switch (preview.kind) {\ncase EditKind::Flag:\n    break;\n"
                                  "case 61:\n    break;\n}\n"},
             1, "src/editor/a.cpp:4:"),
            ("a number as a case of a switch over the format fails",
             {"src/editor/a.cpp": "switch (row.format) {\ncase 21:\n    return x;\n}\n"},
             1, "src/editor/a.cpp:2:"),
            ("a row's kind written as a number fails",
             {"src/editor/a.cpp": "r.Add(\"Name\", RowFormat::Name, &c.name, 4);\n"},
             1, "Edit kinds or row formats written as numbers"),
            ("a row's format written as a number fails",
             {"src/editor/a.cpp": "ed.SetRow(0, \"Name\",\n          6, &name, EditKind::ControlName);\n"},
             1, "src/editor/a.cpp:1:"),
            ("a kind compared with a number fails",
             {"src/editor_dialogs/a.cpp": "if (kind == 61)\n    return;\n"},
             1, "src/editor_dialogs/a.cpp:1:"),
            ("a prompt table's kind written as a number fails",
             {"src/editor_dialogs/a.cpp": "const Entry prompts[] = {\n    {61, PromptPanelControl},\n};\n"},
             1, "src/editor_dialogs/a.cpp:2:"),
            ("a row's expected kind written as a number fails",
             {"tests/editor/t.cpp": "EXPECT_EQ(Record(1).editKind, 8);\n"},
             1, "tests/editor/t.cpp:1:"),
            ("edit kinds and row formats by their names pass",
             {"src/editor/a.cpp": "switch (preview.kind) {\ncase EditKind::Flag:\n    break;\n}\n"
                                  "r.Add(\"Name\", RowFormat::Name, &c.name, EditKind::ControlName);\n"
                                  "tables.modify[EditKind::PanelControl] = prompt;\n"
                                  "if (kind - EditKind::PictureFile1 > 1)\n    return;\n",
              "src/editor/DispoEditKinds.h": "enum Kind : int { None = 0, Flag = 6 };\n"},
             0, "No command id, edit kind or row format"),
            ("other numbers of the editor pass",
             {"src/editor/a.cpp": "sizer->Add(text, 0, wxALL, 5);\nswitch (type) {\ncase 3:\n"
                                  "    break;\n}\nconst int rows = 45;\n",
              "src/editor/b.cpp": "// case 61: was the control row\n"},
             0, "No command id"),
        ]
        for name, files, status, text in cases:
            with self.subTest(name):
                code, out = run_check(files)
                self.assertEqual(code, status, out)
                self.assertIn(text, out)


if __name__ == "__main__":
    unittest.main()
