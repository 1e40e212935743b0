#!/usr/bin/env python3
"""Checks that every option a program accepts, and every command of a program with commands,
appears in its manual page: what `PROGRAM --help` names must be in MANDIR/PROGRAM.1, and what
`PROGRAM COMMAND --help` names for a command its help lists under "Commands:" must be in that
command's entry of the page (a .TP or .SS entry whose tag starts with the command's name),
unless it is an option of the program as a whole.

usage: check_man_options.py MANDIR PROGRAM...
"""
import re
import subprocess
import sys
from pathlib import Path

# An option where it stands alone: "-h", "--out", "--opt=VALUE", not the "-channel" of
# "two-channel" or the "-E004" of "E001-E004".
OPTION = re.compile(r"(?<![\w\-/.])(--?[A-Za-z][\w\-]*)")


def help_text(program, *args):
    run = subprocess.run([program, *args, "--help"], capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        raise SystemExit(f"{Path(program).name} {' '.join(args)} --help failed ({run.returncode}): {run.stderr}")
    return run.stdout + run.stderr


def commands(text):
    # The indented first words of the lines under "Commands:", up to the next blank line.
    found = re.search(r"^Commands:\n((?:[ \t]+\S.*\n?)+)", text, re.MULTILINE)
    return re.findall(r"^[ \t]+([a-z][\w\-]*)", found.group(1), re.MULTILINE) if found else []


def man_words(page):
    # The page's text as a reader sees it: roff's escaped hyphens and font changes undone.
    text = page.read_text(encoding="utf-8")
    text = text.replace("\\-", "-").replace("\\(en", "-").replace("\\(em", "-")
    return re.sub(r"\\f(\(..|\[[^\]]*\]|.)", "", text)


def entry_of(text, command):
    # The .TP or .SS entry tagged with the command, up to the next entry or section.
    lines = text.splitlines()
    for i, line in enumerate(lines):
        if line.startswith(".SS "):
            tag = line[4:]
        elif line.startswith(".TP") and i + 1 < len(lines):
            tag = lines[i + 1]
        else:
            continue
        words = re.sub(r"^\.[A-Z]{1,2}\s+", "", tag).strip().strip('"').split()
        if words and words[0] == command:
            end = next((j for j in range(i + 1, len(lines))
                        if re.match(r"\.(TP|SS|SH)\b", lines[j])), len(lines))
            return "\n".join(lines[i:end])
    return None


def mentions(text, word):
    return re.search(r"(?<![\w\-])" + re.escape(word) + r"(?![\w\-])", text) is not None


def main():
    mandir, programs = Path(sys.argv[1]), sys.argv[2:]
    faults = []
    for program in programs:
        name = Path(program).name
        page = mandir / f"{name}.1"
        if not page.is_file():
            faults.append(f"{name} has no manual page {page.name}")
            continue
        text = man_words(page)
        main_help = help_text(program)
        overall = {o.rstrip("-") for o in OPTION.findall(main_help)}
        for option in sorted(overall):
            if not mentions(text, option):
                faults.append(f"{page.name} lacks the option {option}")
        for command in commands(main_help):
            entry = entry_of(text, command)
            if entry is None:
                faults.append(f"{page.name} has no entry for the command {command}")
                continue
            own = {o.rstrip("-") for o in OPTION.findall(help_text(program, command))} - overall
            for option in sorted(own):
                if not mentions(entry, option):
                    faults.append(f"{page.name} lacks the option {option} of {command}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
