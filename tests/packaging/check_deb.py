#!/usr/bin/env python3
"""Builds the Debian package from the binaries already in the build folder
(cpack only, nothing is compiled) and checks what an installation gets.

Arguments: the build folder, the project's version, the source folder and
Qt's QML folder. Every QML module the screens import, and every module those
pull in, must come with a package the .deb depends on; the programs must run
from where the package puts them.
"""
import pathlib
import re
import subprocess
import sys
import tempfile

build, version, source, qml_root = sys.argv[1], sys.argv[2], pathlib.Path(sys.argv[3]), pathlib.Path(sys.argv[4])
problems = []


def run(*command, **options):
    return subprocess.run(command, check=True, capture_output=True, text=True, **options).stdout


def qml_packages():
    """The Debian packages holding the QML modules src/ui imports, followed
    through each module's own imports and dependencies."""
    pending = set()
    for qml in (source / "src" / "ui").rglob("*.qml"):
        pending.update(re.findall(r"^import\s+([\w.]+)", qml.read_text(encoding="utf-8"), re.MULTILINE))
    seen, packages = set(), set()
    while pending:
        module = pending.pop()
        seen.add(module)
        qmldir = qml_root.joinpath(*module.split(".")) / "qmldir"
        if not qmldir.exists():  # built into a Qt library or into the client
            continue
        packages.add(run("dpkg", "-S", str(qmldir)).split(":")[0])
        pending.update(set(re.findall(r"^(?:import|depends)\s+([\w.]+)", qmldir.read_text(), re.MULTILINE)) - seen)
    return packages


with tempfile.TemporaryDirectory() as work:
    try:
        run("cpack", "-G", "DEB", "--config", f"{build}/CPackConfig.cmake", "-B", work)
    except subprocess.CalledProcessError as failure:
        sys.exit(f"cpack failed:\n{failure.stdout}{failure.stderr}")
    debs = list(pathlib.Path(work).glob(f"tovana_{version}_*.deb"))
    if len(debs) != 1:
        sys.exit(f"expected one tovana_{version}_<arch>.deb, found {[d.name for d in pathlib.Path(work).iterdir()]}")
    deb = debs[0]
    root = pathlib.Path(work) / "root"
    run("dpkg-deb", "-x", str(deb), str(root))

    icons = root / "usr/share/icons/hicolor"
    expected = ["usr/bin/tovana", "usr/bin/tovana-service", "usr/share/applications/com.mingjiujiu.Tovana.desktop",
                "usr/share/metainfo/com.mingjiujiu.Tovana.metainfo.xml", "usr/share/icons/hicolor/scalable/apps/tovana.svg"]
    for path in expected:
        if not (root / path).is_file():
            problems.append(f"missing /{path}")
    for size in (16, 24, 32, 48, 64, 128, 256):
        icon = icons / f"{size}x{size}/apps/tovana.png"
        if not icon.is_file():
            problems.append(f"missing {icon.relative_to(root)}")
        elif f"PNG image data, {size} x {size}," not in run("file", str(icon)):
            problems.append(f"{icon.relative_to(root)} is not a {size} px PNG: {run('file', '-b', str(icon)).strip()}")

    entry = root / expected[2]
    if entry.is_file():
        lines = entry.read_text(encoding="utf-8").splitlines()
        for line in ("Exec=tovana %u", "Icon=tovana", "MimeType=x-scheme-handler/mingjiujiu;"):
            if line not in lines:
                problems.append(f"the desktop entry lacks '{line}'")
    metainfo = root / expected[3]
    if metainfo.is_file() and f'<release version="{version}"' not in metainfo.read_text(encoding="utf-8"):
        problems.append(f"the metainfo has no release {version}")

    for program in ("tovana", "tovana-service"):
        binary = root / "usr/bin" / program
        if binary.is_file():
            printed = subprocess.run([str(binary), "--version"], capture_output=True, text=True, env={})
            if printed.returncode != 0 or printed.stdout != f"{program} {version}\n":
                problems.append(f"/usr/bin/{program} --version gave {printed.returncode}: {printed.stdout!r} {printed.stderr!r}")

    depends = {item.split()[0] for item in run("dpkg-deb", "-f", str(deb), "Depends").replace("|", ",").split(",") if item.strip()}
    # Computed from the binaries (shlibdeps), then what they load at run time.
    wanted = {"libqt6quick6", "libqt6keychain1", "libsodium23"} | qml_packages() | {
        "qml6-module-qtqml-workerscript", "fonts-noto-cjk", "qt6-wayland", "libqt6sql6-sqlite"}
    for package in sorted(wanted - depends):
        problems.append(f"Depends lacks {package}")

for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
