#!/usr/bin/python3
"""Fails when a page of the documentation names a source that is not there.

Looks at the README and docs/*.md for what a reader would go and open: paths in backticks or in
relative links (`maker/archive/RequestArchive.cpp`, `desk/`, [guide](maker-desk.md)), file names
with a source suffix (`DeploymentPage.cpp`) and test programs (`tst_requestspage`). A path must
exist under the repository; a bare file name or test program somewhere in it.
"""

import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../.."))
TOP_FOLDERS = ("app", "form", "request", "settings", "charset", "mail", "maker", "desk", "ui", "tools",
               "docs", "scripts", "tests", "resources", "bench", "cmake", "packaging", ".ci")
SUFFIXES = (".cpp", ".h", ".py", ".sh", ".cmake", ".md", ".txt", ".in", ".rc", ".qrc", ".json")
# What the pages name on purpose without its being in the repository: what a build or a run
# makes, a pattern, a place on the user's machine, or a file of another project's sources.
MADE_ELSEWHERE = re.compile(r"^(build[-/]|build$|\.)|\*|<|\$|%|~|\.\.\.|…")
NOT_OURS = {"draft.json", "handout-revision.txt", "autogen.sh", "wintab.h"}


def files_in_repository():
    names, tests = set(), set()
    for folder, subfolders, files in os.walk(ROOT):
        subfolders[:] = [d for d in subfolders if d not in (".git",) and not d.startswith("build")]
        for name in files:
            names.add(name)
            if name.startswith("tst_") and name.endswith(".cpp"):
                tests.add(name[:-4])
    return names, tests


def path_exists(path):
    """A path from the top, or within one of the top folders, as the folder map names what a
    folder holds (`maker/使用说明.txt` in packaging/); a test program by its source."""
    for base in ("",) + TOP_FOLDERS:
        for candidate in (path, path + ".cpp"):
            if os.path.exists(os.path.join(ROOT, base, candidate)):
                return True
    return False


def named_in(text):
    for match in re.finditer(r"`([^`\n]+)`", text):
        yield match.group(1).strip()
    for match in re.finditer(r"\]\(([^)#\s]+)(#[^)]*)?\)", text):
        if not re.match(r"^[a-z]+:", match.group(1)):
            yield "link:" + match.group(1)


def main():
    names, tests = files_in_repository()
    # Test programs that CMake makes under a name of their own (tst_mouse_scaled).
    made = set()
    for folder, subfolders, files in os.walk(os.path.join(ROOT, "tests")):
        for name in files:
            if name == "CMakeLists.txt":
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    made.update(re.findall(r"NAME\s+(tst_\w+)", f.read()))
    pages = [os.path.join(ROOT, "README.md")] + sorted(
        os.path.join(ROOT, "docs", n) for n in os.listdir(os.path.join(ROOT, "docs")) if n.endswith(".md"))
    missing = []
    for page in pages:
        with open(page, encoding="utf-8") as f:
            text = f.read()
        here = os.path.dirname(page)
        for named in named_in(text):
            if named.startswith("link:"):
                target = os.path.normpath(os.path.join(here, named[5:]))
                if not os.path.exists(target):
                    missing.append((page, named[5:]))
                continue
            token = named.split()[0] if named.split() else named
            if MADE_ELSEWHERE.search(token):
                continue
            if token in NOT_OURS:
                continue
            if "/" in token and token.split("/")[0] in TOP_FOLDERS:
                if not path_exists(token.rstrip("/")):
                    missing.append((page, token))
            elif "/" not in token and token.endswith(SUFFIXES) and re.match(r"^[\w.+-]+$", token):
                if token not in names:
                    missing.append((page, token))
            elif re.match(r"^tst_\w+$", token):
                if token not in tests and token not in made:
                    missing.append((page, token))
    for page, named in missing:
        print("%s names %s, which is not in the repository" % (os.path.relpath(page, ROOT), named))
    print("%d passed, %d failed" % (0 if missing else 1, 1 if missing else 0))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
