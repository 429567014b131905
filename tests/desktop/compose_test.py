#!/usr/bin/env python3
"""Installs the build into an empty prefix and composes the AppStream
catalogue from it, as a distribution does for its software centres: the run
must succeed, and the catalogue must list Wendaro with its icon cached at 64
and 128 px, pixel for pixel the committed PNGs.
Usage: compose_test.py CMAKE APPSTREAMCLI BUILD_DIR DATA_DIR"""

import gzip
import pathlib
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True  # nothing written into the source tree
CMAKE, APPSTREAMCLI, BUILD, DATA = sys.argv[1:5]
del sys.argv[1:5]
sys.path.insert(0, DATA)
import make_icons  # noqa: E402
import png_pixels  # noqa: E402

APP = "org.wendaro.Wendaro"


class ComposeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        root, out = pathlib.Path(cls.folder.name) / "root", pathlib.Path(cls.folder.name) / "out"
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", str(root)], check=True, capture_output=True)
        cls.composed = subprocess.run([APPSTREAMCLI, "compose", "--no-net", "--no-color", "--print-report=full",
                                       "--origin=wendaro", f"--result-root={out}", "--prefix=/", str(root)],
                                      capture_output=True, text=True)
        cls.catalogue = out / "share/swcatalog/xml/wendaro.xml.gz"
        cls.icons = out / "share/swcatalog/icons/wendaro"

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def component(self):
        components = ElementTree.fromstring(gzip.decompress(self.catalogue.read_bytes())).findall("component")
        return {c.findtext("id"): c for c in components}.get(APP)

    def test_the_run_succeeds_without_errors_or_warnings_and_lists_the_application(self):
        report = self.composed.stdout + self.composed.stderr
        self.assertEqual(self.composed.returncode, 0, report)
        flagged = [line for line in report.splitlines() if line.strip().startswith(("E:", "W:"))]
        self.assertEqual(flagged, [], report)
        component = self.component()
        self.assertIsNotNone(component, f"{APP} is not in the catalogue")
        self.assertEqual(component.get("type"), "desktop-application")
        self.assertEqual(component.findtext("launchable"), f"{APP}.desktop")

    def test_the_catalogue_caches_the_committed_icon_at_64_and_128_px(self):
        component = self.component()
        self.assertIsNotNone(component, f"{APP} is not in the catalogue")
        cached = {int(icon.get("width")): icon.text for icon in component.findall("icon[@type='cached']")}
        for size in (64, 128):
            with self.subTest(size=size):
                self.assertEqual(cached.get(size), f"{APP}.png")
                icon = self.icons / f"{size}x{size}" / f"{APP}.png"
                committed = DATA + "/" + make_icons.png_path(size)
                self.assertEqual(png_pixels.rgba(icon.read_bytes()), png_pixels.rgba(pathlib.Path(committed).read_bytes()))


if __name__ == "__main__":
    unittest.main()
