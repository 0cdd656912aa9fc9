#!/usr/bin/python3
"""The transcript runner fails an example whose output, exit status or
address is not what the page shows, and names every example it skips.

runner_test.py BINDIR
"""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import folder_readmes  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BINDIR = ""


def run(fixture):
    done = subprocess.run([sys.executable, os.path.join(HERE, "transcripts.py"), "--bin", BINDIR, fixture],
                          cwd=os.path.join(HERE, "fixtures"), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, timeout=300)
    return done.returncode, done.stdout


class RunnerTest(unittest.TestCase):

    def test_examples_that_match_pass_and_a_skip_is_named(self):
        status, out = run("good.md")
        self.assertEqual(status, 0, out)
        self.assertIn("ok good.md:5 (printset-printer --headless --listen 127.0.0.10:9100 > printer.log &)", out)
        self.assertIn("ok good.md:20 (printset status --inventory tills.txt)", out)
        self.assertIn("skipped good.md:32 (printset density dark --port COM3): needs a real serial port", out)
        self.assertIn("3 transcripts, 0 failed", out)

    def test_an_output_that_changed_fails_with_both_sides(self):
        status, out = run("drifted.md")
        self.assertEqual(status, 1, out)
        self.assertIn("FAIL drifted.md:3 (printset density dark --dry-run)", out)
        self.assertIn("shown:\n    1F 1B 1F 60 04 05 06 78\n  printed:\n    1F 1B 1F 60 04 05 06 77", out)

    def test_an_exit_status_not_shown_fails(self):
        status, out = run("status.md")
        self.assertEqual(status, 1, out)
        self.assertIn("printed:\n    PRINTER CRITICAL - cover-open", out)
        self.assertIn("[exit status 2]", out)

    def test_an_address_off_loopback_is_never_run(self):
        status, out = run("outside.md")
        self.assertEqual(status, 1, out)
        self.assertIn("192.0.2.10 is not a loopback address", out)


class FolderReadmeTest(unittest.TestCase):

    def test_a_file_a_readme_names_and_the_folder_lacks_is_reported(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "docs"))
            os.makedirs(os.path.join(root, "link", "inner"))
            with open(os.path.join(root, "docs", "developing.md"), "w") as f:
                f.write("## Code layout\n\n`link/` and `gone/`\n")
            for name in ("link/tcp_client.h", "link/inner/deep.h"):
                open(os.path.join(root, name), "w").close()
            with open(os.path.join(root, "link", "README.md"), "w") as f:
                f.write("The client (`tcp_client.h`), `deep.h`, `commands_<kind>.h`, and `worker_pool.h`;\n"
                        "see [the guide](../docs/developing.md) and [none](../docs/none.md).\n")
            self.assertEqual(folder_readmes.problems(root), [
                "link/README.md names `commands_<kind>.h`, which is not in link/",
                "link/README.md names `worker_pool.h`, which is not in link/",
                "link/README.md links to ../docs/none.md, which does not exist",
                "docs/developing.md names the folder `gone/`, which does not exist",
            ])

    def test_a_page_that_lost_its_picture_or_heading_is_reported(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "docs", "images"))
            open(os.path.join(root, "docs", "images", "main-window.png"), "w").close()
            with open(os.path.join(root, "README.md"), "w") as f:
                f.write("![](docs/images/main-window.png) ![](docs/images/service-view.png)\n"
                        "[fleets](docs/fleets.md#the-fleet-store) [apply](docs/fleets.md#apply)\n")
            with open(os.path.join(root, "docs", "fleets.md"), "w") as f:
                f.write("# Fleets\n\n## Apply\n" + "x\n" * 200)
            self.assertEqual(folder_readmes.page_problems(root), [
                "README.md links to docs/images/service-view.png, which does not exist",
                "README.md links to docs/fleets.md#the-fleet-store, which has no such heading",
            ])


if __name__ == "__main__":
    BINDIR = sys.argv.pop(1)
    unittest.main()
