#!/usr/bin/env python3
"""The demo distribution installed and uninstalled as a user does it: nivsim run with the demo's
answers, then nivsim uninstall (the uninstaller starts the installed copy of the setup program)
with demo/uninstall.txt. Afterwards the machine differs from its snapshot before the install
only by the setup log, the uninstaller in the Windows directory and what the distribution's
OID_QEN_3.reg imported.

Usage: demo_uninstall_test.py NIVSIM DIST SOURCE_DIR
"""
import hashlib
import os
import subprocess
import sys
import tempfile

nivsim, dist, source = sys.argv[1:4]
if not os.path.isfile(os.path.join(dist, "setup.exe")):
    print("the demo distribution is not built")
    sys.exit(77)
EXPECTED_FILES = {"C:\\WINDOWS\\nivuinst.exe", "C:\\WINDOWS\\TEMP\\nivinst.log"}
IMPORTED_KEY = "hkey_local_machine\\software\\nivsystems"  # OID_QEN_3.reg's key and its parent


def run(args, what):
    result = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
    if result.returncode != 0:
        sys.exit("%s ended with %d:\n%s%s" % (what, result.returncode,
                                                 result.stdout.decode("utf-8", "replace"),
                                                 result.stderr.decode("utf-8", "replace")))
    return result.stdout.decode("utf-8", "replace")


def files(machine):
    """Every file and folder of drive C: as a Windows path, with a digest of each file."""
    root = os.path.join(machine, "drives", "C")
    entries = {}
    for folder, dirs, names in os.walk(root):
        rel = os.path.relpath(folder, root)
        base = "C:\\" + ("" if rel == "." else rel.replace(os.sep, "\\") + "\\")
        for d in dirs:
            entries[(base + d).upper()] = "<DIR>"
        for n in names:
            with open(os.path.join(folder, n), "rb") as f:
                entries[(base + n).upper()] = hashlib.sha256(f.read()).hexdigest()
    return entries


def registry(machine):
    """The registry as a set of (key, value line) pairs of nivsim reg export."""
    entries, key, pending = set(), None, ""
    for line in run([nivsim, "reg", machine, "export"], "nivsim reg export").splitlines():
        line = pending + line.strip()
        if line.endswith("\\") and not line.startswith("["):
            pending = line[:-1]
            continue
        pending = ""
        if line.startswith("[") and line.endswith("]"):
            key = line[1:-1].lower()
            entries.add((key, None))
        elif line and key is not None and not line.startswith("Windows Registry"):
            entries.add((key, line))
    return entries


failures = []
with tempfile.TemporaryDirectory(prefix="niv-demo-uninstall-") as work:
    machine = os.path.join(work, "m")
    run([nivsim, "new", machine, "--drive", "D:cdrom:NIVDEMO", "--map", "D:" + dist], "nivsim new")
    files_before, registry_before = files(machine), registry(machine)

    run([nivsim, "run", machine, "--cd", "D:\\", "--agent",
         "script:" + os.path.join(source, "demo", "answers.txt"), "D:\\setup.exe"], "the install")
    if "C:\\NIVSYSTEMS\\UNINST.IDF" not in files(machine):
        failures.append("the install wrote no uninst.idf")
    run([nivsim, "uninstall", machine, "NIV Demo", "--agent",
         "script:" + os.path.join(source, "demo", "uninstall.txt")], "nivsim uninstall")

    files_after, registry_after = files(machine), registry(machine)
    changed = {p for p in files_before.keys() | files_after.keys()
               if files_before.get(p) != files_after.get(p)}
    unexpected = sorted(changed - {p.upper() for p in EXPECTED_FILES})
    if unexpected:
        failures.append("files that differ from the snapshot:\n  " + "\n  ".join(
            "%s: %s -> %s" % (p, files_before.get(p, "missing"), files_after.get(p, "missing"))
            for p in unexpected))
    for missing in sorted(p for p in EXPECTED_FILES if p.upper() not in files_after):
        failures.append("missing after the uninstall: " + missing)
    registry_changed = sorted(
        (registry_before ^ registry_after), key=lambda e: (e[0], e[1] or ""))
    unexpected_keys = [e for e in registry_changed if not e[0].startswith(IMPORTED_KEY)]
    if unexpected_keys:
        failures.append("registry entries that differ from the snapshot:\n  " + "\n  ".join(
            "%s %s %s" % ("+" if e in registry_after else "-", e[0], e[1] or "")
            for e in unexpected_keys))

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("after install and uninstall the machine is as before but for the log, the uninstaller "
      "and the imported key")
