#!/usr/bin/env python3
"""Checks that every include of the program's own headers points down the layers:

    platform/  ->  toolkit/, driver/  ->  core/  ->  panels/

A file may include from its own folder and from the folders below it: platform/
from nothing else, toolkit/ and driver/ from platform/ only (not from each other),
core/ from platform/, toolkit/ and driver/, panels/ from all of them. The one
exception is the forms' own cross-calls: the main window, the start-up and the
shared state reach the tab windows and the floating windows in panels/ by their
classes. Those includes are listed one by one below, each with its reason; any
other include of panels/ from core/ fails the check.

Usage: check_layering.py [SOURCE_DIR]   (default: the folder above this script)
Exit status 0 when every include points down, 1 otherwise.
"""
import os
import re
import sys

RANK = {"platform": 0, "toolkit": 1, "driver": 1, "core": 2, "panels": 3}

# Where a quoted include is looked for after the including file's own folder: the
# source root, then every layer's folder. A header is compiled with the include
# directories of whoever includes it, so a bare name in a toolkit header may well
# find a core/ header; any project file the name can reach counts.
SEARCH = [""] + list(RANK)

# core/ file -> the panels/ headers it may include, and why.
ALLOWED = {
    ("core/Korvane_EmptyForm.h", "panels/Korvane_TabForm.h"):
        "the placeholder in the empty tab slots is a tab window on the tabs' common frame",
    ("core/Korvane_Global.cpp", "panels/Korvane_TabForm.h"):
        "the shared state holds the tab slots (TabForms)",
    ("core/Korvane_Global.cpp", "panels/Korvane_Tab1.h"):
        "the typed accessor of the channel tabs' slots",
    ("core/Korvane_Global.cpp", "panels/Korvane_TabMath.h"): "the typed accessor of the math tab's slot",
    ("core/Korvane_Global.cpp", "panels/Korvane_TabData.h"): "the typed accessor of the data tab's slot",
    ("core/Korvane_Global.cpp", "panels/Korvane_TabCurs.h"): "the typed accessor of the cursor tab's slot",
    ("core/Korvane_Global.cpp", "panels/Korvane_TabHorz.h"): "the typed accessor of the horizontal tab's slot",
    ("core/Korvane_Global.cpp", "panels/Korvane_TabAbout.h"):
        "the typed accessor of the about tab's slot; the information line reads its version label",
    ("core/Korvane_Main_Frame.cpp", "panels/Korvane_TabForm.h"):
        "the main window docks the tab windows beside itself",
    ("core/StartupHelpers.cpp", "panels/Korvane_Tab1.h"):
        "the stack check shows the channel entries of the channels in use",
    ("core/StartupHelpers.cpp", "panels/Korvane_TabData.h"):
        "the stack check shows the data tab's save box of each channel in use",
    ("core/StartupHelpers.cpp", "panels/Korvane_TabHorz.h"):
        "the stack check shows the trigger-channel buttons of the channels in use",
    ("core/StartupHelpers.cpp", "panels/Korvane_TabMath.h"):
        "the stack check fills the math operand lists with the channels in use",
    ("core/Main.cpp", "panels/Korvane_FFTForm.h"): "start-up creates and stacks the spectrum window",
    ("core/Main.cpp", "panels/Korvane_StatsForm.h"): "start-up builds and shows the statistics window",
    ("core/Main.cpp", "panels/Korvane_Tab1.h"): "start-up creates the four channel tabs",
    ("core/Main.cpp", "panels/Korvane_TabAbout.h"): "start-up creates the about tab and fills its device lists",
    ("core/Main.cpp", "panels/Korvane_TabCurs.h"): "start-up creates the cursor tab and places the cursor handles",
    ("core/Main.cpp", "panels/Korvane_TabData.h"): "start-up creates the data tab",
    ("core/Main.cpp", "panels/Korvane_TabHorz.h"): "start-up creates the horizontal tab and sets the trigger channel",
    ("core/Main.cpp", "panels/Korvane_TabMath.h"): "start-up creates the math tab and fills its operator lists",
    ("core/Korvane_Main.cpp", "panels/Korvane_FFTForm.h"):
        "the close hides the spectrum window",
    ("core/Korvane_Main.cpp", "panels/Korvane_StatsForm.h"):
        "the 250 ms timer refreshes the statistics window; the close hides it",
    ("core/Korvane_Main.cpp", "panels/Korvane_Tab1.h"):
        "stop keeps each channel's volts/div and offset; the ID timer ends a channel's identify blink",
    ("core/Korvane_Main.cpp", "panels/Korvane_TabAbout.h"):
        "the 250 ms timer shows the frame rate on the about tab",
    ("core/Korvane_Main.cpp", "panels/Korvane_TabHorz.h"):
        "run sends the horizontal tab's trigger delay again for the present sample period",
    ("core/Korvane_Main.cpp", "panels/Korvane_TabMath.h"):
        "stop keeps the math traces' volts/div and offsets",
    ("core/Korvane_Main_Acquisition.cpp", "panels/Korvane_Tab1.h"):
        "the null offset of a channel depends on its tab's volts knob",
    ("core/Korvane_Main_Cursors.cpp", "panels/Korvane_TabCurs.h"):
        "the cursor handles show and move only while the cursor tab switches them on",
    ("core/Korvane_Main_Math.cpp", "panels/Korvane_Tab1.h"):
        "the math operands are scaled by their channel tabs' volts/div and offsets",
    ("core/Korvane_Main_Math.cpp", "panels/Korvane_TabMath.h"):
        "the math operators, operands and scales are the math tab's",
    ("core/Korvane_Main_Plot.cpp", "panels/Korvane_FFTForm.h"):
        "the redraw draws the spectra into the spectrum window",
    ("core/Korvane_Main_Plot.cpp", "panels/Korvane_Tab1.h"):
        "the redraw reads each channel's ground offset from its tab's offset knob",
    ("core/Korvane_Main_Plot.cpp", "panels/Korvane_TabCurs.h"):
        "the redraw draws the cursors the cursor tab switches on",
    ("core/Korvane_Main_Plot.cpp", "panels/Korvane_TabHorz.h"):
        "the redraw marks a delayed record from the horizontal tab's delay knob",
    ("core/Korvane_Main_Plot.cpp", "panels/Korvane_TabMath.h"):
        "the spectra use the math tab's window and plot type",
    ("core/Korvane_Main_Settings.cpp", "panels/Korvane_FFTForm.h"):
        "the scope settings keep the spectrum window's place and size",
    ("core/Korvane_Main_Settings.cpp", "panels/Korvane_StatsForm.h"):
        "the scope settings keep the statistics window's place",
    ("core/Korvane_Main_Timebase.cpp", "panels/Korvane_TabHorz.h"):
        "a new timebase row recomputes the horizontal tab's trigger delay",
    ("core/Korvane_FullScreenTimeForm.cpp", "panels/Korvane_Tab1.h"):
        "the full-screen window shows each channel's volts/div from its tab",
}

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)


def resolve(root, including_dir, name):
    """The project file an include names, relative to root, or None."""
    candidates = [os.path.join(including_dir, name)]
    candidates += [os.path.join(root, d, name) for d in SEARCH]
    for c in candidates:
        c = os.path.normpath(c)
        if os.path.isfile(c) and c.startswith(root + os.sep):
            return os.path.relpath(c, root)
    return None


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    faults, used = [], set()
    checked = 0
    for folder in RANK:
        top = os.path.join(root, folder)
        for dirpath, _, files in os.walk(top):
            for f in sorted(files):
                if not f.endswith((".h", ".hpp", ".cpp", ".c")):
                    continue
                path = os.path.join(dirpath, f)
                rel = os.path.relpath(path, root)
                checked += 1
                with open(path, encoding="utf-8", errors="replace") as src:
                    text = src.read()
                for m in INCLUDE.finditer(text):
                    target = resolve(root, dirpath, m.group(1))
                    if target is None:
                        continue  # a system or Qt header, or a generated one
                    to = target.split(os.sep)[0]
                    if to not in RANK or to == folder:
                        continue
                    line = text.count("\n", 0, m.start()) + 1
                    if RANK[to] < RANK[folder]:
                        continue
                    if (rel, target) in ALLOWED:
                        used.add((rel, target))
                        continue
                    faults.append(f"{rel}:{line}: includes {target}: {folder}/ must not include from {to}/")
    for fault in faults:
        print(fault)
    for entry in sorted(set(ALLOWED) - used):
        print(f"note: allowed include {entry[0]} -> {entry[1]} is no longer made; its entry can go")
    print(f"{checked} files checked, {len(faults)} upward include(s), "
          f"{len(used)} allowed cross-call include(s) of panels/ from core/")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
