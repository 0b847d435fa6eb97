#!/usr/bin/env python3
"""Checks that includes point one way: app -> screens -> controls -> services -> core.

Every project include names its folder ("api/apiclient.h"). A folder of the
core may include only the folders listed for it below; the core never
includes a screen folder or QML. A folder of the UI may include the core and
the UI floors below its own, never one above it nor a neighbour on its floor.
Prints each offending line and exits 1.
"""
import pathlib
import re
import sys

SRC = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2] / "src")

# What each core folder may include, besides itself.
CORE = {
    "platform": {"logging"},
    "async": {"logging"},
    "logging": set(),
    "wire": set(),
    "session": {"platform", "async", "logging", "wire"},
    "api": {"platform", "async", "logging", "wire", "session", "authorization"},
    "authorization": {"platform", "logging", "wire"},
    "shell": {"platform", "async", "logging"},
    "notifications": {"platform", "async", "logging", "wire", "shell", "api"},
}
# The UI's floors, lowest first; a folder sees its own and every floor below.
UI_FLOORS = [
    {"services"},
    {"theme"},
    {"controls"},
    {"sign_in", "message_center", "authorization_pages"},
    {"app"},
]
UI_FLOOR = {folder: number for number, floor in enumerate(UI_FLOORS) for folder in floor}

QML_HEADER = re.compile(r"#include\s*<(QtQml/|QQml|QtQuickControls2|QJSEngine)")
PROJECT_INCLUDE = re.compile(r'#include\s*"([^"]+)"')

problems = []
for path in sorted(SRC.rglob("*")):
    if path.suffix not in {".h", ".cpp"}:
        continue
    relative = path.relative_to(SRC)
    layer = relative.parts[0] if len(relative.parts) > 1 else None
    folder = relative.parts[1] if len(relative.parts) > 2 else None
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        where = f"{relative}:{number}: {line.strip()}"
        if layer == "core" and QML_HEADER.match(line):
            problems.append(f"{where}  (the core does not use QML)")
        match = PROJECT_INCLUDE.match(line)
        if not match or match.group(1).endswith(".moc"):
            continue
        target = match.group(1).split("/")
        if len(target) < 2:
            problems.append(f"{where}  (name the folder of the header)")
            continue
        if layer == "core":
            allowed = CORE.get(folder)
            if allowed is None:
                problems.append(f"{where}  (core folder '{folder}' is not listed in {pathlib.Path(__file__).name})")
            elif target[0] != folder and target[0] not in allowed:
                problems.append(f"{where}  ({folder}/ may not include {target[0]}/)")
        elif layer == "ui" and folder is not None:
            floor = UI_FLOOR.get(folder)
            if floor is None:
                problems.append(f"{where}  (UI folder '{folder}' is not on a floor in {pathlib.Path(__file__).name})")
            elif target[0] in UI_FLOOR and target[0] != folder and UI_FLOOR[target[0]] >= floor:
                problems.append(f"{where}  ({folder}/ may not include {target[0]}/, which is not below it)")

for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
