#!/usr/bin/env python3
"""nivzip.exe under Wine against the Linux nivzip, on every archive of the corpus.

Each archive is extracted by both programs into folders of their own; the exit codes must be the
same, and so must the extracted trees: the names, the bytes and the modification times of the
files. Run through scripts/wine-run TEMPLATE --host, which gives the fresh prefix (WINEPREFIX)
and the loader (NIV_WINE).

Usage: compare_nivzip.py LINUX_NIVZIP WINDOWS_NIVZIP CORPUS_DIR
"""
import os
import subprocess
import sys
import tempfile


def windows_path(host_path):
    return "Z:" + os.path.abspath(host_path).replace("/", "\\")


def tree(root):
    """Relative path -> ("D", None, None) or ("F", bytes, mtime in whole seconds)."""
    found = {}
    for folder, dirs, files in os.walk(root):
        for d in dirs:
            found[os.path.relpath(os.path.join(folder, d), root)] = ("D", None, None)
        for f in files:
            path = os.path.join(folder, f)
            with open(path, "rb") as data:
                found[os.path.relpath(path, root)] = ("F", data.read(), int(os.stat(path).st_mtime))
    return found


def archives(corpus):
    with open(os.path.join(corpus, "MANIFEST.tsv"), encoding="utf-8") as manifest:
        next(manifest)
        for line in manifest:
            path = line.split("\t")[0]
            if path and os.path.isfile(os.path.join(corpus, path)):
                yield path


def run(command, work):
    # Standard error goes to a file: Wine's own background processes keep a pipe open after the
    # program has ended.
    with tempfile.TemporaryFile(dir=work) as err:
        result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=err, timeout=300)
        err.seek(0)
        return result.returncode, err.read().decode("utf-8", "replace")


def main():
    linux_nivzip, windows_nivzip, corpus = sys.argv[1:4]
    wine = os.environ["NIV_WINE"]
    failures = []
    count = 0
    files = 0
    with tempfile.TemporaryDirectory(prefix="niv-nivzip-compare-") as work:
        for number, archive in enumerate(archives(corpus)):
            source = os.path.join(corpus, archive)
            linux_out = os.path.join(work, "linux", str(number))
            windows_out = os.path.join(work, "windows", str(number))
            linux_rc, linux_err = run([linux_nivzip, "x", source, linux_out], work)
            windows_rc, windows_err = run([wine, windows_nivzip, "x", windows_path(source),
                                           windows_path(windows_out)], work)
            count += 1
            problems = []
            if linux_rc != windows_rc:
                problems.append("exit code %d on Linux, %d under Wine\n  Linux: %s\n  Wine: %s"
                                % (linux_rc, windows_rc, linux_err.strip(), windows_err.strip()))
            linux_tree, windows_tree = tree(linux_out), tree(windows_out)
            files += sum(1 for kind, _, _ in linux_tree.values() if kind == "F")
            for name in sorted(set(linux_tree) | set(windows_tree)):
                a, b = linux_tree.get(name), windows_tree.get(name)
                if a is None or b is None:
                    problems.append("%s only %s" % (name, "under Wine" if a is None else "on Linux"))
                elif a[0] != b[0] or a[1] != b[1]:
                    problems.append("%s differs in its contents" % name)
                elif a[2] != b[2]:
                    problems.append("%s: modified %d on Linux, %d under Wine" % (name, a[2], b[2]))
            if problems:
                failures.append(archive + ":\n  " + "\n  ".join(problems))
    for failure in failures:
        print("DIFFERENT " + failure)
    print("%d archives (%d files extracted on Linux), %d the same, %d different"
          % (count, files, count - len(failures), len(failures)))
    return 1 if failures or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
