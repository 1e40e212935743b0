#!/usr/bin/env python3
"""Checks that the desktop files agree with each other and with what they describe:
the desktop entry, the AppStream file and the icons carry one name; the PNG icons are
rendered from the current SVG at the sizes their folders name; the AppStream file shows
the README's screenshots of Rovozo with the README's captions.

usage: check_desktop_files.py SOURCE_DIR DESKTOP_ID SIZE...
"""
import configparser
import hashlib
import re
import struct
import sys
import xml.etree.ElementTree as ET
from pathlib import Path


def png_size(path):
    data = path.read_bytes()[:24]
    if len(data) < 24 or data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def check_icons(packaging, icon_name, sizes, faults):
    svg = packaging / f"{icon_name}.svg"
    if not svg.is_file():
        faults.append(f"the desktop entry's icon {icon_name} has no {svg.name}")
        return
    stamp = packaging / "icons" / f"{svg.name}.sha256"
    recorded = stamp.read_text().split()[0] if stamp.is_file() else ""
    if recorded != hashlib.sha256(svg.read_bytes()).hexdigest():
        faults.append(f"the PNG icons are older than {svg.name}: run scripts/render-icons.sh")
    for size in sizes:
        png = packaging / "icons" / f"{size}x{size}" / f"{icon_name}.png"
        if not png.is_file():
            faults.append(f"missing icon {png.relative_to(packaging)}")
        elif png_size(png) != (size, size):
            faults.append(f"{png.relative_to(packaging)} is {png_size(png)}, not {size}x{size}")


# README pictures of other programs showing Rovozo's files: they must exist, but they are
# no screenshots of Rovozo for the AppStream file.
OTHER_PROGRAMS = {"pulseview.png"}


def readme_screenshots(readme):
    # ![caption](docs/screenshots/NAME.png)
    return re.findall(r"!\[([^\]]+)\]\((docs/screenshots/[^)\s]+\.png)\)", readme.read_text())


def check_metainfo(source, desktop_id, faults):
    metainfo = source / "packaging" / f"{desktop_id}.metainfo.xml"
    root = ET.parse(metainfo).getroot()
    if root.findtext("id") != desktop_id:
        faults.append(f"AppStream id {root.findtext('id')!r} is not {desktop_id!r}")
    launchable = root.findtext("launchable[@type='desktop-id']")
    if launchable != f"{desktop_id}.desktop":
        faults.append(f"AppStream launchable {launchable!r} is not {desktop_id}.desktop")

    shown = readme_screenshots(source / "README.md")
    if not shown:
        faults.append("README.md shows no screenshot from docs/screenshots")
    for _, path in shown:
        if not (source / path).is_file():
            faults.append(f"README.md shows {path}, which does not exist")
    carried = []
    for shot in root.iterfind("screenshots/screenshot"):
        image = shot.findtext("image[@type='source']") or ""
        carried.append((shot.findtext("caption"), image.rsplit("/", 1)[-1]))
    expected = [(caption, Path(path).name) for caption, path in shown if Path(path).name not in OTHER_PROGRAMS]
    if carried != expected:
        faults.append(f"AppStream screenshots {carried} are not the README's {expected}")
    defaults = [s.get("type") for s in root.iterfind("screenshots/screenshot")]
    if defaults[:1] != ["default"] or defaults.count("default") != 1:
        faults.append("the first AppStream screenshot, and only it, must be the default")


def main():
    source, desktop_id = Path(sys.argv[1]), sys.argv[2]
    sizes = [int(s) for s in sys.argv[3:]]
    packaging = source / "packaging"
    faults = []

    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(packaging / f"{desktop_id}.desktop", encoding="utf-8")
    if not entry.has_section("Desktop Entry"):
        faults.append(f"packaging/{desktop_id}.desktop is missing or has no [Desktop Entry]")
    else:
        check_icons(packaging, entry["Desktop Entry"].get("Icon", ""), sizes, faults)
    check_metainfo(source, desktop_id, faults)

    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
