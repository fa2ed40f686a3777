#!/usr/bin/env python3
"""Checks that every use in the tree follows the layer order of scripts/layers.txt.

Uses are the #include lines of C++ files, the links of CMake targets (target_link_libraries and
the DEPS of the module functions) and the types a QML file names. Each bad use is printed as
"file:line: what" and makes the exit status 1.

    scripts/check_layers.py [ROOT]
"""

import os
import re
import subprocess
import sys
from collections import defaultdict

CPP_SUFFIXES = (".cpp", ".h", ".hpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
QML_ELEMENT = re.compile(r"\bQML_NAMED_ELEMENT\s*\(\s*(\w+)\s*\)|\bQML_ELEMENT\b")
CLASS = re.compile(r"^\s*class\s+(?:\w+\s+)?(\w+)(?:\s+final)?\s*[:{]", re.M)
QML_USE = re.compile(r"\b([A-Z]\w*)\s*(?:\{|\.\w)|\bproperty\s+([A-Z]\w*)\b|\bas\s+([A-Z]\w*)\b")
QML_STRING = re.compile(r'"(?:[^"\\]|\\.)*"|\'(?:[^\'\\]|\\.)*\'')
# A module function names its target first, then DEPS/TEST_DEPS lists its links.
MODULE_CALL = re.compile(r"\b(orvel_module|orvel_glob_module|xr_stage_module|add_library|"
                         r"qt_add_library|add_executable|target_link_libraries)\s*\(", re.I)
CALL_END_WORDS = {"SOURCES", "EXTRA_DIRS", "PUBLIC", "PRIVATE", "INTERFACE", "STATIC", "SHARED",
                  "OBJECT", "DEPS", "TEST_DEPS"}


class Layers:
    def __init__(self, path):
        self.prefixes = []  # (prefix, layer index, is parts, each folder below is a part)
        self.acyclic = []
        self.known = set()  # (file, what it uses) that break the layers today
        self.testing = []
        self.names = []
        with open(path, encoding="utf-8") as f:
            for line in f:
                words = line.split("#", 1)[0].split()
                if not words:
                    continue
                kind = words[0]
                if kind == "testing":
                    self.testing += words[1:]
                elif kind == "known":
                    self.known.add((words[1], words[2]))
                elif kind == "acyclic":
                    self.acyclic += [w.rstrip("/") for w in words[1:]]
                elif kind in ("layer", "parts"):
                    index = len(self.names)
                    self.names.append(words[1])
                    for prefix in words[2:]:
                        each = kind == "parts" and prefix.endswith("/*")
                        self.prefixes.append((prefix.rstrip("/*"), index, kind == "parts",
                                              each))
                else:
                    raise SystemExit(f"{path}: unknown line {line.strip()!r}")
        self.prefixes.sort(key=lambda p: -len(p[0]))

    @staticmethod
    def _under(path, prefix):
        return path == prefix or path.startswith(prefix + "/") or (
            path.startswith(prefix) and path[len(prefix):len(prefix) + 1] in (".", ""))

    def place(self, path):
        """(layer index, part) of a path, or None when no layer names it."""
        for prefix, index, parts, each in self.prefixes:
            if self._under(path, prefix):
                part = None
                if parts:
                    rest = path[len(prefix):].lstrip("/").split("/")
                    part = prefix + "/" + rest[0] if each and len(rest) > 1 else prefix
                return index, part
        return None

    def is_testing(self, path):
        return any(self._under(path, p) for p in self.testing)

    def fault(self, user, used):
        """Why `user` may not use `used`, or None."""
        if self.is_testing(used) and ("/tests/" in user or self.is_testing(user)):
            return None
        a, b = self.place(user), self.place(used)
        if a is None or b is None:
            return None
        # A test program may reach up for what it drives; it must not reach across.
        if b[0] > a[0] and "/tests/" not in user:
            return f"upward, from {self.names[a[0]]} to {self.names[b[0]]}"
        if a[0] == b[0] and a[1] != b[1]:
            return f"across {self.names[a[0]]}, from {a[1]} to {b[1]}"
        return None


def tracked_files(root):
    """The tree's files: git's (tracked and new), or every file outside build folders."""
    try:
        out = subprocess.run(["git", "ls-files", "-co", "--exclude-standard"], cwd=root,
                             capture_output=True, text=True, check=True).stdout
        files = out.split("\n")
    except (OSError, subprocess.CalledProcessError):
        files = []
        for folder, dirs, names in os.walk(root):
            dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
            files += [os.path.relpath(os.path.join(folder, n), root) for n in names]
    return [f for f in files if f and os.path.isfile(os.path.join(root, f))]


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        return f.read()


def strip_comment(line, marker):
    return line.split(marker, 1)[0]


def cmake_calls(text):
    """(function, words, line number) of every call that names a target, comments left out."""
    text = "\n".join(strip_comment(l, "#") for l in text.split("\n"))
    for m in MODULE_CALL.finditer(text):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        body = text[m.end():i - 1]
        yield m.group(1).lower(), body.split(), text.count("\n", 0, m.start()) + 1


def module_graph(root, files):
    """The folder of each CMake target, and the links as (user target, used target, file, line)."""
    folder_of, links = {}, []
    for path in files:
        if os.path.basename(path) != "CMakeLists.txt":
            continue
        folder = os.path.dirname(path)
        for func, words, line in cmake_calls(read(root, path)):
            if not words or "$" in words[0]:
                continue
            target = words[0]
            if func == "target_link_libraries":
                deps = words[1:]
            else:
                folder_of.setdefault(target, folder)
                deps = words[words.index("DEPS") + 1:] if "DEPS" in words else []
            # What the test program links is the tests' own business.
            if "TEST_DEPS" in deps:
                deps = deps[:deps.index("TEST_DEPS")]
            for dep in deps:
                if dep in CALL_END_WORDS or "::" in dep or "$" in dep:
                    continue
                links.append((target, dep, path, line))
    return folder_of, links


def module_of(path, module_folders):
    """The deepest folder of a CMake module that holds `path`."""
    parts = path.split("/")
    while parts:
        parts.pop()
        folder = "/".join(parts)
        if folder in module_folders:
            return folder
    return None


def qml_types(root, files):
    """The file that defines each of the app's QML type names."""
    defined = {}
    for path in files:
        if not path.startswith("app/") or "/tests/" in path:
            continue
        if path.endswith(".qml"):
            defined[os.path.basename(path)[:-4]] = path
        elif path.endswith(".h"):
            text = read(root, path)
            for m in QML_ELEMENT.finditer(text):
                name = m.group(1)
                if not name:
                    classes = [c for c in CLASS.finditer(text) if c.start() < m.start()]
                    if not classes:
                        continue
                    name = classes[-1].group(1)
                defined.setdefault(name, path)
    return defined


def find_cycles(edges):
    """Every simple circle of a small graph, as a list of its nodes, each circle once."""
    cycles, seen = [], set()

    def walk(start, node, path):
        for nxt in sorted(edges.get(node, ())):
            if nxt == start:
                key = frozenset(path)
                if key not in seen:
                    seen.add(key)
                    cycles.append(list(path))
            elif nxt not in path and nxt > start:
                walk(start, nxt, path + [nxt])

    for start in sorted(edges):
        walk(start, start, [start])
    return cycles


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    layers = Layers(os.path.join(root, "scripts", "layers.txt"))
    files = tracked_files(root)
    faults = []
    uses = defaultdict(list)  # (user module, used module) -> where

    folder_of, links = module_graph(root, files)
    module_folders = set(folder_of.values())

    known_seen = set()

    def note(user_path, used_path, where, what, used_name=None):
        why = layers.fault(user_path, used_path)
        key = (where.split(":")[0], used_name or used_path)
        if why and key in layers.known:
            known_seen.add(key)
        elif why:
            faults.append(f"{where}: {what}: {why}")
        if "/tests/" in user_path or "/testing/" in user_path:
            return
        a, b = module_of(user_path, module_folders), module_of(used_path, module_folders)
        if a and b and a != b and any(layers._under(a, p) and layers._under(b, p)
                                      for p in layers.acyclic):
            uses[(a, b)].append(f"{where}: {what}")

    for path in files:
        if path.endswith(CPP_SUFFIXES):
            for n, line in enumerate(read(root, path).split("\n"), 1):
                m = INCLUDE.match(line)
                if m and "/" in m.group(1):
                    note(path, m.group(1), f"{path}:{n}", f'includes "{m.group(1)}"')

    for user, used, path, line in links:
        if user in folder_of and used in folder_of:
            note(folder_of[user] + "/CMakeLists.txt", folder_of[used] + "/CMakeLists.txt",
                 f"{path}:{line}", f"{user} links {used}")

    defined = qml_types(root, files)
    for path in files:
        if not (path.startswith("app/") and path.endswith(".qml")):
            continue
        own = os.path.basename(path)[:-4]
        for n, line in enumerate(read(root, path).split("\n"), 1):
            # A page opened by its file ("features/x/Page.qml") is not a use of its type.
            code = QML_STRING.sub('""', strip_comment(line, "//"))
            for m in QML_USE.finditer(code):
                name = next(g for g in m.groups() if g)
                if name != own and name in defined:
                    note(path, defined[name], f"{path}:{n}", f"uses {name} ({defined[name]})",
                         name)

    edges = defaultdict(set)
    for a, b in uses:
        edges[a].add(b)
    for cycle in find_cycles(edges):
        steps = []
        for a, b in zip(cycle, cycle[1:] + cycle[:1]):
            steps.append(f"  {a} -> {b}: {uses[(a, b)][0]}")
        faults.append("modules in a circle:\n" + "\n".join(steps))

    for file, used in sorted(layers.known - known_seen):
        faults.append(f"scripts/layers.txt: known use of {used} by {file} is gone: drop the line")

    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} uses break the layers of scripts/layers.txt")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
