#!/usr/bin/env python3
"""Include boundaries: each target's sources (and the headers it owns) may
include only headers of the libraries it links, directly or through others,
and its own.

usage: check_includes.py SOURCE_ROOT BUILD/vx_targets.json

A header belongs to the target that lists it or compiles the .cpp beside it
of the same name; a header without one belongs to the libraries with sources in its
folder (or, failing that, the nearest folder above). Headers under tests/
are the tests' own and are not checked. The targets and their links come
from CMake (cmake/vx_targets.cmake writes the JSON at configure time).
Prints each include that crosses a boundary and exits 1 when there is one.
"""
import json
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main(root, targets_file):
    root = os.path.realpath(root)
    with open(targets_file) as f:
        targets = json.load(f)

    def rel(path):
        p = os.path.realpath(path)
        return os.path.relpath(p, root) if p.startswith(root + os.sep) else None

    sources = {t: [r for r in (rel(s) for s in info["sources"]) if r] for t, info in targets.items()}
    links = {t: [l for l in info["links"] if l in targets] for t, info in targets.items()}
    libraries = {t for t, info in targets.items() if info["type"] != "EXECUTABLE"}

    # Owners: by the .cpp beside a header, and by folder (libraries only).
    by_stem, by_folder = {}, {}
    for t, srcs in sources.items():
        for s in srcs:
            stem, ext = os.path.splitext(s)
            if ext == ".h":
                by_stem.setdefault(stem, set()).add(t)   # a header listed as the target's own
                continue
            if ext not in (".cpp", ".cc", ".c"):
                continue
            by_stem.setdefault(stem, set()).add(t)
            if t in libraries:
                by_folder.setdefault(os.path.dirname(s), set()).add(t)

    def owners(header):
        stem = os.path.splitext(header)[0]
        if stem in by_stem:
            return by_stem[stem]
        folder = os.path.dirname(header)
        while True:
            if folder in by_folder:
                return by_folder[folder]
            if not folder:
                return set()
            folder = os.path.dirname(folder)

    closure = {}

    def reach(t):
        if t not in closure:
            closure[t] = {t}
            for l in links[t]:
                closure[t] |= reach(l)
        return closure[t]

    # The headers of the source tree, each with its owners.
    headers = {}
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = [d for d in dirnames if not d.startswith(".") and not d.startswith("build")]
        for name in filenames:
            if name.endswith(".h"):
                r = os.path.relpath(os.path.join(dirpath, name), root)
                if not r.startswith("tests" + os.sep):
                    headers[r] = owners(r)

    problems = []
    for t, srcs in sorted(sources.items()):
        allowed = reach(t)
        files = set(srcs)
        files |= {h for h, o in headers.items() if t in o}
        for f in sorted(files):
            try:
                text = open(os.path.join(root, f), encoding="utf-8", errors="replace").read()
            except OSError:
                continue
            for inc in INCLUDE.findall(text):
                if inc.startswith("tests/") or inc not in headers:
                    continue  # the tests' own helpers; generated or not ours
                own = headers[inc]
                if own and not (own & allowed):
                    problems.append(f"{t}: {f} includes {inc} ({', '.join(sorted(own))}), which {t} does not link")
    for p in sorted(set(problems)):
        print(p)
    if problems:
        print(f"{len(set(problems))} include(s) cross a library boundary")
        return 1
    print("include boundaries: every target includes only what it links")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
