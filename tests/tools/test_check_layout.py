"""tools/check-layout on copies of the source tree with one include planted."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

PROJECT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(PROJECT, "tools", "check-layout")


def run(project):
    r = subprocess.run([sys.executable, SCRIPT, project], capture_output=True, text=True)
    return r.returncode, r.stdout + r.stderr


class CheckLayout(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.copy = self.tmp.name
        shutil.copytree(os.path.join(PROJECT, "src"), os.path.join(self.copy, "src"))

    def plant(self, rel, include):
        """Puts the include on line 2 of the file (made when missing)."""
        path = os.path.join(self.copy, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        lines = open(path, encoding="utf-8").readlines() if os.path.exists(path) else ["// planted\n"]
        lines.insert(1, include + "\n")
        with open(path, "w", encoding="utf-8") as f:
            f.writelines(lines)

    def test_the_tree_as_it_is_passes(self):
        code, out = run(self.copy)
        self.assertEqual(code, 0, out)

    def test_each_offending_include_is_named_with_file_and_line(self):
        cases = [
            ("src/core/datamodule/dm_rules.cpp", '#include "core/mainwindow/Main.h"',
             "room datamodule may not include room mainwindow"),
            ("src/core/datamodule/dm.cpp", "#include <QWidget>", "no Qt Widgets header"),
            ("src/core/printing/printhelper.cpp", '#include "core/masterdata/Stammdaten.h"',
             "room printing may not include room masterdata"),
            ("src/core/tools/ToolUnit.cpp", '#include "core/core.h"', "room tools may not include room (core)"),
            ("src/data/Dataset.cpp", '#include "core/datamodule/dm.h"', "library data may not include library core"),
            ("src/core/widgets/GridTools.cpp", '#include "scoring/scoring.h"',
             "library core may not include library scoring"),
            ("src/competitions/championship/Rangliste.cpp", '#include "competitions/league/Liga.h"',
             "library competitions/championship may not include library competitions/league"),
            ("src/competitions/league/Liga.cpp", '#include "competitions/festival/Fest.h"',
             "library competitions/league may not include library competitions/festival"),
        ]
        for rel, include, why in cases:
            with self.subTest(file=rel, include=include):
                self.setUp()
                self.plant(rel, include)
                code, out = run(self.copy)
                self.assertEqual(code, 1, out)
                line = next((l for l in out.splitlines() if l.startswith("%s:2: %s: " % (rel, include))), "")
                self.assertIn(why, line, out)

    def test_what_the_order_allows_passes(self):
        for rel, include in [
            ("src/core/printing/printhelper.cpp", '#include "core/widgets/GridTools.h"'),
            ("src/core/mainwindow/Main.cpp", '#include "core/masterdata/Stammdaten.h"'),
            ("src/core/datamodule/dm.cpp", "#include <QSerialPort>"),
            ("src/competitions/league/Liga.cpp", '#include "competitions/championship/ErgebnisDialog.h"'),
        ]:
            with self.subTest(file=rel, include=include):
                self.setUp()
                self.plant(rel, include)
                code, out = run(self.copy)
                self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()
