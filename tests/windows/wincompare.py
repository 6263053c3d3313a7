"""What the comparisons of the Windows programs with the Linux ones share."""
import os
import subprocess
import tempfile


def windows_path(host_path):
    """A host path as Wine sees it, on its drive Z:."""
    return "Z:" + os.path.abspath(host_path).replace("/", "\\")


def run(command, work, **kwargs):
    """Runs a command; its exit code and what it wrote on standard error.

    Standard error goes to a file: Wine's own background processes keep a pipe open after the
    program has ended."""
    with tempfile.TemporaryFile(dir=work) as err:
        result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=err, timeout=300, **kwargs)
        err.seek(0)
        return result.returncode, err.read().decode("utf-8", "replace")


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


def tree_differences(linux_tree, windows_tree):
    """What differs between two trees, as lines for people."""
    problems = []
    for name in sorted(set(linux_tree) | set(windows_tree)):
        a, b = linux_tree.get(name), windows_tree.get(name)
        if a is None or b is None:
            problems.append("%s only %s" % (name, "under Wine" if a is None else "on Linux"))
        elif a[0] != b[0] or a[1] != b[1]:
            problems.append("%s differs in its contents" % name)
        elif a[2] != b[2]:
            problems.append("%s: modified %d on Linux, %d under Wine" % (name, a[2], b[2]))
    return problems
