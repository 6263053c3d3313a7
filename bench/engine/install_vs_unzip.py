#!/usr/bin/env python3
"""Whole-process wall time of an unattended install against `unzip -qo` of the same archives.

    bench/engine/install_vs_unzip.py BUILD_DIR [--size-mb 100] [--files N]

Generates a distribution of about SIZE MB in five archives (thousands of files of mixed sizes
and kinds: text, binary, already compressed, empty; with --files N, about N larger files
instead), deflated with zip, and a description of five subsystems, one archive each. Then, in
ROUNDS rounds (--rounds, 5 by default), each in turn: setup.exe installs it unattended (a full install into C:\\NIVSystems)
in a fresh simulated machine, timed as the whole `nivsim run` process; `unzip -qo` extracts the
five archives into a fresh plain directory, timed over its five processes; and `nivzip x`
extracts them into a fresh plain directory, the archive reader alone. It prints the best and the
median wall time and the best CPU (user + system) time of each, the ratios setup/unzip (bar 1.5,
aim 1.2), and what the install spends beyond the reader's extraction: log lines (two a file),
attributes, the inventory, the registry with its flushes, the process starts. The installed
files are compared with unzip's. The machine is shared: quote the median ratio, and the best.
"""
import hashlib, os, random, shutil, subprocess, sys, tempfile, time

ARCHIVES = 5


def make_corpus(root, size_mb, large_files):
    rnd = random.Random(7)
    words = [bytes(rnd.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rnd.randint(2, 9)))
             for _ in range(3000)]
    target = size_mb * 1024 * 1024
    total, n = 0, 0
    while total < target:
        kind = n % 10
        if large_files:
            size = int(target / large_files * rnd.uniform(0.5, 1.5))
        else:
            size = min(int(rnd.paretovariate(1.2) * 4000), 4 * 1024 * 1024) if kind else 0
        if kind < 6:
            out = bytearray()
            line = b" ".join(rnd.choice(words) for _ in range(12)) + b"\n"
            while len(out) < size:
                out += line if rnd.random() < 0.7 else b" ".join(
                    rnd.choice(words) for _ in range(12)) + b"\n"
            data = bytes(out[:size])
        elif kind < 9:
            data = rnd.randbytes(size)
        else:
            data = b"" if not large_files else rnd.randbytes(size)
        archive = n % ARCHIVES
        d = os.path.join(root, "a%d" % archive, "d%02d" % (n % 40), "s%d" % (n % 7))
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, "f%05d.%s" % (n, "txt" if kind < 6 else "bin")), "wb") as f:
            f.write(data)
        total += len(data)
        n += 1
    return n, total


def make_distribution(src, dist):
    os.makedirs(dist)
    for a in range(ARCHIVES):
        subprocess.run(["zip", "-r", "-q", "-X", os.path.join(dist, "part%d.zip" % a), "."],
                       cwd=os.path.join(src, "a%d" % a), check=True)
    lines = ["IDF-CPS-text", "", "[Params]", "System name=NIV Bench", "Program Group=NIV Bench",
             "[SubSystems]"]
    lines += ["Part%d=%d" % (a, a + 1) for a in range(ARCHIVES)]
    for a in range(ARCHIVES):
        lines += ["[Part%d]" % a, "Short name=Part%d" % a, "Archive=part%d.zip" % a]
    with open(os.path.join(dist, "setup.idf"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode())
    with open(os.path.join(dist, "licence.txt"), "wb") as f:
        f.write(b"Licence\r\n")


SCRIPT = """press BtnNext
press BtnNext
press BtnNext
press BtnNext
expect visible pgLast
press BtnNext
answer "Installation is completed" OK
"""


def tree(root):
    out = {}
    for d, _, names in os.walk(root):
        for name in names:
            if name == "uninst.inf":
                continue
            p = os.path.join(d, name)
            with open(p, "rb") as f:
                out[os.path.relpath(p, root).lower()] = hashlib.sha256(f.read()).hexdigest()
    return out


def timed(cmds, env=None):
    """Wall, user and system seconds of running the commands one after the other."""
    start = time.perf_counter()
    user = system = 0.0
    for cmd in cmds:
        proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, env=env)
        _, status, usage = os.wait4(proc.pid, 0)
        if status != 0:
            sys.exit("failed (%d): %s" % (status, " ".join(cmd)))
        user += usage.ru_utime
        system += usage.ru_stime
    return time.perf_counter() - start, user, system


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        sys.exit(2)
    build = os.path.abspath(sys.argv[1])
    size_mb = int(sys.argv[sys.argv.index("--size-mb") + 1]) if "--size-mb" in sys.argv else 100
    files = int(sys.argv[sys.argv.index("--files") + 1]) if "--files" in sys.argv else 0
    rounds = int(sys.argv[sys.argv.index("--rounds") + 1]) if "--rounds" in sys.argv else 5
    nivsim = os.path.join(build, "tools", "nivsim")
    nivzip = os.path.join(build, "tools", "nivzip")
    setup = os.path.join(build, "src", "app", "setup.exe")
    env = dict(os.environ, NIVSIM_TOOLS_DIR=os.path.join(build, "tools"))
    work = tempfile.mkdtemp(prefix="niv-install-bench-")
    try:
        src = os.path.join(work, "src")
        dist = os.path.join(work, "dist")
        n, total = make_corpus(src, size_mb, files)
        make_distribution(src, dist)
        shutil.copy(setup, os.path.join(dist, "setup.exe"))
        archives = [os.path.join(dist, "part%d.zip" % a) for a in range(ARCHIVES)]
        script = os.path.join(work, "answers.script")
        with open(script, "w") as f:
            f.write(SCRIPT.replace("Installation is completed", "Инсталляция завершена"))
        print("distribution: %d files, %.1f MB in %d archives of %.1f MB" %
              (n, total / 2**20, ARCHIVES, sum(os.path.getsize(a) for a in archives) / 2**20))
        best = {k: [1e9, 1e9] for k in ("setup", "unzip", "nivzip")}
        walls = {k: [] for k in best}
        machine = os.path.join(work, "m")
        for _ in range(rounds):
            shutil.rmtree(machine, ignore_errors=True)
            subprocess.run([nivsim, "new", machine, "--drive", "D:cdrom:DIST", "--map",
                            "D:" + dist], check=True, stdout=subprocess.DEVNULL, env=env)
            runs = {
                "setup": [[nivsim, "run", machine, "--cd", "D:\\", "--agent", "script:" + script,
                           "D:\\setup.exe"]],
                "unzip": [["unzip", "-qo", a, "-d", os.path.join(work, "out-unzip")]
                          for a in archives],
                "nivzip": [[nivzip, "x", a, os.path.join(work, "out-nivzip")] for a in archives],
            }
            for tool, cmds in runs.items():
                shutil.rmtree(os.path.join(work, "out-" + tool), ignore_errors=True)
                os.makedirs(os.path.join(work, "out-" + tool), exist_ok=True)
                w, u, s = timed(cmds, env)
                best[tool][0] = min(best[tool][0], w)
                walls[tool].append(w)
                best[tool][1] = min(best[tool][1], u + s)
        median = {k: sorted(v)[len(v) // 2] for k, v in walls.items()}
        ratios = sorted(s / u for s, u in zip(walls["setup"], walls["unzip"]))
        for tool in ("setup", "nivzip", "unzip"):
            print("%-7s wall best %.2f s, median %.2f s   cpu best %.2f s" %
                  (tool, best[tool][0], median[tool], best[tool][1]))
        print("ratio setup/unzip: wall best %.2f, median of the rounds' ratios %.2f;  cpu %.2f"
              "   (nivzip/unzip wall best %.2f)" %
              (best["setup"][0] / best["unzip"][0], ratios[len(ratios) // 2],
               best["setup"][1] / best["unzip"][1], best["nivzip"][0] / best["unzip"][0]))
        print("beyond the reader's extraction: %.2f s wall for %d files (%.0f us a file)" %
              (best["setup"][0] - best["nivzip"][0], n,
               (best["setup"][0] - best["nivzip"][0]) / n * 1e6))
        installed = os.path.join(machine, "drives", "C", "NIVSystems")
        same = tree(installed) == tree(os.path.join(work, "out-unzip"))
        print("installed files %s unzip's" % ("identical to" if same else "DIFFER from"))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
