#!/usr/bin/env python3
"""A full install of the demo distribution, once in the simulated machine and once under Wine,
both walked by the same answer file of the scripted agent, must leave the same results: the
installed files (names, sizes, contents), "uninst.inf", the registry key of the system (read under
Wine with Wine's own "reg query") with the system's entries of the machine Path and of the
uninstall list, the shortcuts of the program group and desktop folder (read with lnkinfo), and
the setup log, with time stamps masked. What is compared is what either side produced, so steps
that later changes add are held against each other too.

Run through scripts/wine-run TEMPLATE --host, which gives the fresh prefix (WINEPREFIX) and the
loader (NIV_WINE).

With --uninstall ANSWERS2 both sides then uninstall the system as the control panel does (the
uninstall string of its entry, which starts the uninstaller, answered by ANSWERS2), and what is
left is compared the same way.

Usage: compare_install.py [--windows FILE]... [--uninstall ANSWERS2] NIVSIM LINUX_DIST
                          WINDOWS_SETUP ANSWERS [SNAP_DIR]
Each --windows FILE (a program or setup library of the distribution built for Windows) replaces
the file of that name in the distribution under Wine, also as a member of its archives, as
WINDOWS_SETUP replaces setup.exe; a copy of one is reported as such on both sides. With a
display for Wine (NIV_WINE_DISPLAY, scripts/wine-env) the runs under Wine show their native
windows and the agent acts on them; with SNAP_DIR the answer file's "snap" lines save pictures
there.
"""
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

STAMP = re.compile(rb"^\[\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{4}\]:", re.M)
SYSTEM_KEY = "HKEY_LOCAL_MACHINE\\Software\\NIVSystems"
ENVIRONMENT = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment"
UNINSTALL = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
SYSTEM_NAME = "NIV Demo"  # the demo's, as its entry in the uninstall list is named
SHELL_FOLDERS = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"
WINDOWS_DIR = re.compile(r"^C:\\WINDOWS\\", re.I)
LINK_FIELDS = ("Local path", "Network path", "Description", "Relative path", "Working directory",
               "Command line arguments", "Icon location", "Drive type")


def run(command, work, **kwargs):
    # Standard error goes to a file: Wine's own background processes keep a pipe open after the
    # program has ended.
    with tempfile.TemporaryFile(dir=work) as out, tempfile.TemporaryFile(dir=work) as err:
        result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                timeout=600, **kwargs)
        out.seek(0)
        err.seek(0)
        return result.returncode, out.read(), err.read().decode("utf-8", "replace")


# ---- Registry texts of both sides, read into (key, name) -> (type, value) ----------------------

def parse_export(text):
    """The registry editor's export format, as nivsim reg export writes it."""
    entries = {}
    key = None
    lines = text.replace("\r\n", "\n").split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        while line.endswith("\\") and i < len(lines) and not line.startswith('"'):
            line = line[:-1] + lines[i].strip()
            i += 1
        if line.startswith("[") and line.endswith("]"):
            key = line[1:-1].lower()
            entries.setdefault((key, None), ("KEY", ""))
            continue
        m = re.match(r'^("(?:[^"\\]|\\.)*"|@)=(.*)$', line)
        if not m or key is None:
            continue
        name = "" if m.group(1) == "@" else re.sub(r'\\(.)', r'\1', m.group(1)[1:-1])
        value = m.group(2)
        while value.endswith("\\") and i < len(lines):
            value = value[:-1] + lines[i].strip()
            i += 1
        if value.startswith('"'):
            entries[(key, name.lower())] = ("REG_SZ", re.sub(r'\\(.)', r'\1', value[1:-1]))
        elif value.startswith("dword:"):
            entries[(key, name.lower())] = ("REG_DWORD", int(value[6:], 16))
        elif value.startswith("hex(2):") or value.startswith("hex(7):"):
            data = bytes(int(b, 16) for b in value[7:].split(",") if b)
            text_value = data.decode("utf-16-le").rstrip("\0")
            kind = "REG_EXPAND_SZ" if value.startswith("hex(2)") else "REG_MULTI_SZ"
            entries[(key, name.lower())] = (kind, text_value.replace("\0", "|"))
        elif value.startswith("hex:"):
            entries[(key, name.lower())] = ("REG_BINARY", value[4:].replace(",", ""))
    return entries


def parse_query(text):
    """The output of Windows' "reg query KEY /s"."""
    entries = {}
    key = None
    for line in text.replace("\r\n", "\n").split("\n"):
        if line.startswith("HKEY_"):
            key = line.strip().lower()
            entries.setdefault((key, None), ("KEY", ""))
            continue
        m = re.match(r"^    (.*?)    (REG_[A-Z_]+)    ?(.*)$", line)
        if not m or key is None:
            continue
        name, kind, value = m.group(1), m.group(2), m.group(3)
        if name == "(Default)":
            name = ""
        if kind == "REG_DWORD":
            value = int(value, 16)
        elif kind == "REG_MULTI_SZ":
            value = value.replace("\\0", "|")
        elif kind == "REG_BINARY":
            value = value.lower()
        entries[(key, name.lower())] = (kind, value)
    return entries


def registry_report(entries, path_value):
    lines = []
    for (key, name), (kind, value) in sorted(entries.items(), key=lambda e: (e[0][0], e[0][1] or "")):
        if key.startswith(SHELL_FOLDERS.lower()):
            continue  # the machine's own folders; they only tell where the shortcuts are
        if key.startswith(UNINSTALL.lower()) and "niv" not in (key + str(value)).lower():
            continue
        if name is None:
            lines.append("[%s]" % key)
        else:
            if key.startswith(UNINSTALL.lower()) and isinstance(value, str):
                # Windows names its own directory as it likes: C:\WINDOWS here, C:\windows in Wine.
                value = WINDOWS_DIR.sub(r"<Windows directory>\\", value)
            lines.append("  %s = %s %s" % (name, kind, value))
    # Of the machine Path, the entries of the installed system.
    lines.append("Path entries of the system: " + ";".join(
        p for p in path_value.split(";") if "nivsystems" in p.lower()))
    return lines


# ---- Files of both sides ---------------------------------------------------------------------

def host_path(drive_c, windows_path):
    """A Windows path of drive C: under a host folder, letter case ignored as Windows does."""
    path = drive_c
    for part in [p for p in windows_path[3:].split("\\") if p]:
        if not os.path.isdir(path):
            return None
        match = [n for n in os.listdir(path) if n.lower() == part.lower()]
        if not match:
            return None
        path = os.path.join(path, match[0])
    return path


def tree_report(root, programs):
    """programs: the bytes of each side's own programs by their lower-case names; a copy of one
    is reported as such, as the two sides' programs are built for different systems."""
    lines = []
    if not root or not os.path.isdir(root):
        return ["(missing)"]
    for folder, dirs, files in os.walk(root):
        dirs.sort(key=str.lower)
        rel = os.path.relpath(folder, root)
        lines.append("dir %s" % ("" if rel == "." else rel.replace(os.sep, "\\")))
        for name in sorted(files, key=str.lower):
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read()
            if programs.get(name.lower()) == data:
                lines.append("  %s: a copy of the distribution's" % name)
            else:
                lines.append("  %s %d %s" % (name, len(data), hashlib.sha256(data).hexdigest()[:16]))
    return lines


def tree_report_file(path, programs):
    if not path or not os.path.isfile(path):
        return ["(missing)"]
    with open(path, "rb") as f:
        data = f.read()
    return ["a copy of the distribution's" if programs.get("nivuinst.exe") == data
            else "%d %s" % (len(data), hashlib.sha256(data).hexdigest()[:16])]


def programs_of(dist, libraries):
    """The bytes of the distribution's own programs and libraries by their lower-case names."""
    programs = {}
    names = ["setup.exe", "nivuinst.exe"] + [os.path.basename(l) for l in libraries]
    for name in names:
        path = os.path.join(dist, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                programs[name.lower()] = f.read()
    return programs


def links_report(drive_c, folders, group):
    lines = []
    for title, folder in folders:
        where = host_path(drive_c, folder + "\\" + group) if folder else None
        if not where or not os.path.isdir(where):
            lines.append("%s: (none)" % title)
            continue
        for name in sorted(os.listdir(where), key=str.lower):
            lines.append("%s: %s" % (title, name))
            if not name.lower().endswith(".lnk"):
                continue
            out = subprocess.run(["lnkinfo", os.path.join(where, name)], capture_output=True,
                                 text=True, errors="replace").stdout
            for line in out.splitlines():
                field, _, value = line.strip().partition(":")
                if field.strip() in LINK_FIELDS and value.strip():
                    lines.append("    %s: %s" % (field.strip(), value.strip()))
    return lines


def log_report(log, folders):
    """The log with time stamps masked, and the machine's shell folders (where the program group
    and desktop folder are deleted from) by their titles."""
    text = STAMP.sub(b"[T]:", log).decode("cp1251")
    for title, folder in folders:
        if folder:
            text = re.sub(re.escape(folder), "<%s>" % title, text, flags=re.I)
    return text.splitlines()


def report(drive_c, registry, path_value, folders, group, log, programs):
    sections = {
        "installed files": tree_report(host_path(drive_c, "C:\\NIVSystems"), programs),
        "uninstaller": tree_report_file(host_path(drive_c, "C:\\WINDOWS\\nivuinst.exe"), programs),
        "registry": registry_report(registry, path_value),
        "shortcuts": links_report(drive_c, folders, group),
        "log": log_report(log, folders),
    }
    inf = host_path(drive_c, "C:\\NIVSystems\\uninst.inf")
    sections["uninst.inf"] = (open(inf, "rb").read().decode("cp1251").splitlines()
                              if inf and os.path.isfile(inf) else ["(missing)"])
    return sections


def common_folders(registry):
    shell = SHELL_FOLDERS.lower()

    def value(name):
        entry = registry.get((shell, name.lower()))
        return entry[1] if entry else None

    return [("program group", value("Common Programs")),
            ("desktop folder", value("Common Desktop"))]


# ---- The two runs ----------------------------------------------------------------------------

class SimSide:
    """The simulated machine: the distribution copied to C:\\DIST."""

    def __init__(self, nivsim, dist, libraries, work):
        self.nivsim, self.dist, self.work, self.libraries = nivsim, dist, work, libraries
        self.machine = os.path.join(work, "machine")
        subprocess.run([nivsim, "new", self.machine], check=True, stdout=subprocess.DEVNULL)
        subprocess.run([nivsim, "put", self.machine, dist, "C:\\DIST"], check=True,
                       stdout=subprocess.DEVNULL)
        self.drive_c = os.path.join(self.machine, "drives", "C")

    def install(self, answers):
        rc, _, err = run([self.nivsim, "run", self.machine, "--cd", "C:\\DIST", "--agent",
                          "script:" + answers, "C:\\DIST\\setup.exe"], self.work)
        if rc != 0:
            sys.exit("the simulated machine's run ended with %d: %s" % (rc, err))

    def uninstall(self, answers, name):
        rc, out, err = run([self.nivsim, "uninstall", self.machine, name, "--agent",
                            "script:" + answers], self.work)
        if rc != 0:
            sys.exit("the simulated machine's uninstall ended with %d: %s%s" % (
                rc, out.decode("utf-8", "replace"), err))

    def state(self):
        def export(key):
            _, out, _ = run([self.nivsim, "reg", self.machine, "export", key], self.work)
            return parse_export(out.decode("utf-8", "replace"))

        registry = {}
        for key in (SYSTEM_KEY, UNINSTALL, SHELL_FOLDERS):
            registry.update(export(key))
        env = export(ENVIRONMENT)
        path_value = env.get((ENVIRONMENT.lower(), "path"), ("", ""))[1]
        logs = []
        for folder, _, files in os.walk(self.drive_c):
            logs += [os.path.join(folder, f) for f in files if f.lower() == "nivinst.log"]
        if len(logs) != 1:
            sys.exit("no single nivinst.log in the machine: %s" % logs)
        with open(logs[0], "rb") as f:
            log = f.read()
        return self.drive_c, registry, path_value, log, programs_of(self.dist, self.libraries)


class WineSide:
    """Wine in a fresh prefix: the distribution copied to C:\\DIST, with the programs and
    libraries built for Windows in place of the Linux ones (also inside its archives)."""

    def __init__(self, dist, setup, libraries, work, snaps):
        self.work, self.libraries = work, libraries
        self.prefix = os.environ["WINEPREFIX"]
        self.wine = os.environ["NIV_WINE"]
        self.target = os.path.join(self.prefix, "drive_c", "DIST")  # C:\\DIST under Wine
        shutil.copytree(dist, self.target)
        shutil.copy(setup, os.path.join(self.target, "setup.exe"))
        for library in libraries:
            shutil.copy(library, os.path.join(self.target, os.path.basename(library)))
            replace_in_archives(self.target, library)
        self.env = dict(os.environ)
        if snaps:
            self.env["NIV_SNAP_DIR"] = "Z:" + snaps.replace("/", "\\")
        self.drive_c = os.path.join(self.prefix, "drive_c")

    def agent(self, answers):
        # Wine's drive Z: is the host's root.
        return dict(self.env, NIVSIM_AGENT="script:Z:" + answers.replace("/", "\\"))

    def install(self, answers):
        rc, _, err = run([self.wine, "setup.exe"], self.work, cwd=self.target,
                         env=self.agent(answers))
        if rc != 0:
            sys.exit("the run under Wine ended with %d: %s" % (rc, err))

    def uninstall(self, answers, name):
        entry = self.query(UNINSTALL + "\\" + name).get(
            ((UNINSTALL + "\\" + name).lower(), "uninstallstring"))
        if not entry:
            sys.exit("no uninstall entry %s under Wine" % name)
        program, _, argument = entry[1].partition(" ")
        system32 = os.path.join(self.drive_c, "windows", "system32")
        rc, _, err = run([self.wine, program, argument], self.work, cwd=system32,
                         env=self.agent(answers))
        if rc != 0:
            sys.exit("the uninstall under Wine ended with %d: %s" % (rc, err))

    def query(self, key):
        rc, out, _ = run([self.wine, "reg", "query", key, "/s"], self.work)
        return parse_query(out.decode("utf-8", "replace")) if rc == 0 else {}

    def state(self):
        registry = {}
        for key in (SYSTEM_KEY, UNINSTALL, SHELL_FOLDERS):
            registry.update(self.query(key))
        _, out, _ = run([self.wine, "reg", "query", ENVIRONMENT, "/v", "Path"], self.work)
        path_value = parse_query(out.decode("utf-8", "replace")).get(
            (ENVIRONMENT.lower(), "path"), ("", ""))[1]
        logs = []
        for folder, _, files in os.walk(os.path.join(self.drive_c, "users")):
            logs += [os.path.join(folder, f) for f in files if f.lower() == "nivinst.log"]
        if len(logs) != 1:
            sys.exit("no single nivinst.log in Wine's user folders: %s" % logs)
        with open(logs[0], "rb") as f:
            log = f.read()
        return self.drive_c, registry, path_value, log, programs_of(self.target, self.libraries)


def replace_in_archives(dist, library):
    """Members of the distribution's archives named like the library get the library's bytes."""
    name = os.path.basename(library).lower()
    with open(library, "rb") as f:
        data = f.read()
    for archive in [a for a in os.listdir(dist) if a.lower().endswith(".zip")]:
        path = os.path.join(dist, archive)
        with zipfile.ZipFile(path) as z:
            members = [(info, z.read(info)) for info in z.infolist()]
        if not any(info.filename.split("/")[-1].lower() == name for info, _ in members):
            continue
        with zipfile.ZipFile(path + ".new", "w") as z:
            for info, content in members:
                if info.filename.split("/")[-1].lower() == name:
                    content = data
                z.writestr(info, content)
        os.replace(path + ".new", path)


def compare(sim, wine, what):
    """Prints the sections of both sides; True when they are the same."""
    same = True
    for section in sim:
        print("---- %s %s (simulated machine)" % (section, what))
        print("\n".join(sim[section]))
        if sim[section] != wine[section]:
            same = False
            print("---- %s %s differs under Wine:" % (section, what))
            print("\n".join(wine[section]))
    return same


def main():
    args = sys.argv[1:]
    libraries = []
    uninstall_answers = None
    while len(args) >= 2 and args[0] in ("--windows", "--uninstall"):
        if args[0] == "--windows":
            libraries.append(args[1])
        else:
            uninstall_answers = os.path.abspath(args[1])
        args = args[2:]
    nivsim, dist, windows_setup, answers = args[0:4]
    snaps = os.path.abspath(args[4]) if len(args) > 4 else None
    answers = os.path.abspath(answers)
    with tempfile.TemporaryDirectory(prefix="niv-install-compare-") as work:
        sides = [SimSide(nivsim, dist, libraries, work),
                 WineSide(dist, windows_setup, libraries, work, snaps)]
        for side in sides:
            side.install(answers)
        installed = [side.state() for side in sides]
        group = (installed[0][1].get((SYSTEM_KEY.lower(), "program group")) or ("", ""))[1]
        reports = [report(c, reg, path, common_folders(reg), group, log, programs)
                   for c, reg, path, log, programs in installed]
        same = compare(reports[0], reports[1], "after the install")
        if not any("Installation is completed" in line or "Инсталляция завершена" in line
                   for line in reports[0]["log"]):
            print("the install did not complete")
            return 1
        if uninstall_answers:
            for side in sides:
                side.uninstall(uninstall_answers, SYSTEM_NAME)
            removed = [side.state() for side in sides]
            reports = [report(c, reg, path, common_folders(reg), group, log, programs)
                       for c, reg, path, log, programs in removed]
            same = compare(reports[0], reports[1], "after the uninstall") and same
    if not same:
        print("the two sides differ")
        return 1
    print("the same in the simulated machine and under Wine")
    return 0


if __name__ == "__main__":
    sys.exit(main())
