#!/usr/bin/env python3
"""nivzip.exe under Wine against the Linux nivzip, on every archive of the corpus.

Each archive is extracted by both programs into folders of their own; the exit codes must be the
same, and so must the extracted trees: the names, the bytes and the modification times of the
files. Run through scripts/wine-run TEMPLATE --host, which gives the fresh prefix (WINEPREFIX)
and the loader (NIV_WINE).

Usage: compare_nivzip.py LINUX_NIVZIP WINDOWS_NIVZIP CORPUS_DIR
"""
import os
import sys
import tempfile

from wincompare import run, tree, tree_differences, windows_path


def archives(corpus):
    with open(os.path.join(corpus, "MANIFEST.tsv"), encoding="utf-8") as manifest:
        next(manifest)
        for line in manifest:
            path = line.split("\t")[0]
            if path and os.path.isfile(os.path.join(corpus, path)):
                yield path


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
            problems += tree_differences(linux_tree, windows_tree)
            if problems:
                failures.append(archive + ":\n  " + "\n  ".join(problems))
    for failure in failures:
        print("DIFFERENT " + failure)
    print("%d archives (%d files extracted on Linux), %d the same, %d different"
          % (count, files, count - len(failures), len(failures)))
    return 1 if failures or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
