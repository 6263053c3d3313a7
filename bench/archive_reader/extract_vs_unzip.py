#!/usr/bin/env python3
"""Whole-process wall time of `nivzip x` against `unzip -qo` on the same archive, same run.

    bench/archive_reader/extract_vs_unzip.py BUILD_DIR/tools/nivzip [--size-mb 100]

Generates a corpus of about SIZE MB (thousands of files of mixed sizes and kinds: text,
binary, already compressed, empty), deflates it with zip, then extracts it alternately with
both tools, 3 rounds each, in two cases: into a fresh destination each time, and into a
destination that already holds every file (a reinstall). For each case it prints the best wall
time and the best CPU time (user + system) of each tool and their ratios nivzip/unzip (the
target is at most 1.1 for both cases). Both outputs are compared at the end.
"""
import hashlib, os, random, shutil, subprocess, sys, tempfile, time


def make_corpus(root, size_mb):
    rnd = random.Random(7)
    words = [bytes(rnd.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rnd.randint(2, 9)))
             for _ in range(3000)]
    total, n = 0, 0
    while total < size_mb * 1024 * 1024:
        kind = n % 10
        size = int(rnd.paretovariate(1.2) * 4000) if kind else 0
        size = min(size, 4 * 1024 * 1024)
        if kind < 6:
            out = bytearray()
            while len(out) < size:
                out += b" ".join(rnd.choice(words) for _ in range(12)) + b"\n"
            data = bytes(out[:size])
        elif kind < 9:
            data = rnd.randbytes(size)
        else:
            data = b""
        d = os.path.join(root, "d%02d" % (n % 40), "s%d" % (n % 7))
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, "f%05d.%s" % (n, "txt" if kind < 6 else "bin")), "wb") as f:
            f.write(data)
        total += len(data)
        n += 1
    return n, total


def tree(root):
    out = {}
    for d, _, names in os.walk(root):
        for name in names:
            p = os.path.join(d, name)
            with open(p, "rb") as f:
                out[os.path.relpath(p, root)] = hashlib.sha256(f.read()).hexdigest()
    return out


def timed(cmd):
    """Wall, user and system seconds of one run of cmd."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL)
    _, _, usage = os.wait4(proc.pid, 0)
    return time.perf_counter() - start, usage.ru_utime, usage.ru_stime


def extract(tool, nivzip, archive, dest):
    if tool == "nivzip":
        return timed([nivzip, "x", archive, dest])
    return timed(["unzip", "-qo", archive, "-d", dest])


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        sys.exit(2)
    nivzip = os.path.abspath(sys.argv[1])
    size_mb = int(sys.argv[sys.argv.index("--size-mb") + 1]) if "--size-mb" in sys.argv else 100
    work = tempfile.mkdtemp(prefix="nivzip-extract-bench-")
    try:
        src = os.path.join(work, "src")
        files, total = make_corpus(src, size_mb)
        archive = os.path.join(work, "corpus.zip")
        subprocess.run(["zip", "-r", "-q", archive, "."], cwd=src, check=True)
        print("corpus: %d files, %.1f MB, archive %.1f MB" %
              (files, total / 2**20, os.path.getsize(archive) / 2**20))
        for case in ("fresh", "replace"):
            wall = {"nivzip": 1e9, "unzip": 1e9}
            cpu = {"nivzip": 1e9, "unzip": 1e9}
            sys_ = {"nivzip": 1e9, "unzip": 1e9}
            for _ in range(3):
                for tool in ("nivzip", "unzip"):
                    dest = os.path.join(work, "out-" + tool)
                    if case == "fresh" or not os.path.isdir(dest):
                        shutil.rmtree(dest, ignore_errors=True)
                        os.makedirs(dest)
                        if case == "replace":  # the files are there before the timed run
                            extract(tool, nivzip, archive, dest)
                    w, u, s = extract(tool, nivzip, archive, dest)
                    wall[tool] = min(wall[tool], w)
                    cpu[tool] = min(cpu[tool], u + s)
                    sys_[tool] = min(sys_[tool], s)
            print("%-8s nivzip x: %.2f s (cpu %.2f, sys %.2f)   unzip -qo: %.2f s (cpu %.2f, "
                  "sys %.2f)   ratio wall %.2f cpu %.2f" %
                  (case, wall["nivzip"], cpu["nivzip"], sys_["nivzip"], wall["unzip"],
                   cpu["unzip"], sys_["unzip"], wall["nivzip"] / wall["unzip"],
                   cpu["nivzip"] / cpu["unzip"]))
        same = tree(os.path.join(work, "out-nivzip")) == tree(os.path.join(work, "out-unzip"))
        print("outputs %s" % ("identical" if same else "DIFFER"))
    finally:
        shutil.rmtree(work, ignore_errors=True)


main()
