#!/usr/bin/env python3
"""setup.exe under Wine against setup.exe in the simulated machine, started twice in a folder
with a damaged "setup.idf" under the agent that presses the first button: both runs append their
lines to "nivinst.log" in the temporary folder, and the two logs must be the same bytes with the
time stamps masked. Run through scripts/wine-run TEMPLATE --host, which gives the fresh prefix
(WINEPREFIX) and the loader (NIV_WINE).

Usage: compare_setup_log.py NIVSIM LINUX_SETUP WINDOWS_SETUP
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

from wincompare import run

DAMAGED = b"IDF-CPS-text\r\nnot empty\r\n[Language]\r\nLanguage=english\r\n"
STAMP = re.compile(rb"^\[\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{4}\]:", re.M)
RUNS = 2


def masked(log):
    return STAMP.sub(b"[T]:", log)


def sim_log(nivsim, setup, work):
    machine = os.path.join(work, "machine")
    dist = os.path.join(work, "dist")
    os.makedirs(dist)
    with open(os.path.join(dist, "setup.idf"), "wb") as f:
        f.write(DAMAGED)
    shutil.copy(setup, os.path.join(dist, "setup.exe"))
    subprocess.run([nivsim, "new", machine], check=True, stdout=subprocess.DEVNULL)
    subprocess.run([nivsim, "put", machine, dist, "C:\\DIST"], check=True,
                   stdout=subprocess.DEVNULL)
    for _ in range(RUNS):
        rc, err = run([nivsim, "run", machine, "--cd", "C:\\DIST", "--agent", "first",
                       "C:\\DIST\\setup.exe"], work)
        if rc != 0:
            sys.exit("the simulated machine's run ended with %d: %s" % (rc, err))
    logs = glob.glob(os.path.join(machine, "drives", "C", "*", "TEMP", "nivinst.log"),
                     recursive=False)
    if len(logs) != 1:
        sys.exit("no single nivinst.log in the machine's temporary folder: %s" % logs)
    with open(logs[0], "rb") as f:
        return f.read()


def wine_log(setup, work):
    prefix = os.environ["WINEPREFIX"]
    dist = os.path.join(prefix, "drive_c", "DIST")  # C:\DIST under Wine
    os.makedirs(dist)
    with open(os.path.join(dist, "setup.idf"), "wb") as f:
        f.write(DAMAGED)
    shutil.copy(setup, os.path.join(dist, "setup.exe"))
    env = dict(os.environ, NIVSIM_AGENT="first")
    for _ in range(RUNS):
        rc, err = run([os.environ["NIV_WINE"], "setup.exe"], work, cwd=dist, env=env)
        if rc != 0:
            sys.exit("the run under Wine ended with %d: %s" % (rc, err))
    logs = glob.glob(os.path.join(prefix, "drive_c", "users", "*", "Temp", "nivinst.log"))
    if len(logs) != 1:
        sys.exit("no single nivinst.log in Wine's temporary folder: %s" % logs)
    with open(logs[0], "rb") as f:
        return f.read()


def main():
    nivsim, linux_setup, windows_setup = sys.argv[1:4]
    with tempfile.TemporaryDirectory(prefix="niv-setup-compare-") as work:
        sim = sim_log(nivsim, linux_setup, work)
        wine = wine_log(windows_setup, work)
    print("simulated machine:\n" + sim.decode("cp1251"))
    print("Wine:\n" + wine.decode("cp1251"))
    if masked(sim) != masked(wine):
        print("the logs differ")
        return 1
    if len(STAMP.findall(sim)) != 2 * RUNS + 2 * RUNS:
        print("each run should append two time stamps and two lines")
        return 1
    print("the same, time stamps masked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
