#!/usr/bin/python3
"""Each folder's README.md names files that are there.

folder_readmes.py SOURCE_DIR

A name in backticks that ends like a file (`fleet_store.h`,
`library/printset_apply.py`, `commands_<kind>.cpp`, `font.*`) must be a
file in the README's folder, under it, at that path from the top of the
project or in another folder the README names; a name in backticks that ends in "/" (`printer/app/`) a
folder. Every folder docs/developing.md lists in its code layout has a
README.md of its own. README.md stays short, and its links and those of
docs/ lead to files and headings that are there.
"""

import glob
import os
import re
import sys

FILE = re.compile(r"`([\w./<>*-]+\.(?:h|cpp|py|json|qrc|bmp|png|mjs|tsv|yml|ini|profile|golden|md|txt|bin|\*))`")
FOLDER = re.compile(r"`([\w.-]+(?:/[\w.-]+)*/)`")
PROSE_FOLDER = re.compile(r"(?<![\w/.`-])([a-z][\w-]*/)(?![\w`])")
LINK = re.compile(r"\]\(((?!https?:|#)[^)#\s]+)(?:#[^)]*)?\)")
ANCHORED = re.compile(r"\]\(((?!https?:)[^)#\s]*)#([^)\s]+)\)")
README_LINES = 200  # the README is read in five minutes; the guides hold the rest


def readmes(root):
    found = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = [d for d in dirnames if not d.startswith((".", "build")) and d != "node_modules"]
        if "README.md" in filenames and dirpath != root:
            found.append(os.path.join(dirpath, "README.md"))
    return sorted(found)


def exists(root, folder, name, named):
    """The name is in the folder, anywhere under it, at that path from the
    top of the project, or in another folder the README names."""
    pattern = re.sub(r"<[^>]*>", "*", name)
    for base in [folder, root] + [os.path.join(root, n) for n in named]:
        if glob.glob(os.path.join(base, pattern)):
            return True
    if "/" not in pattern:
        return bool(glob.glob(os.path.join(folder, "**", pattern), recursive=True))
    return False


def problems(root):
    out = []
    for readme in readmes(root):
        folder = os.path.dirname(readme)
        with open(readme, encoding="utf-8") as f:
            text = f.read()
        where = os.path.relpath(readme, root)
        # Folders the README names, in backticks or in its prose ("cli/'s").
        named = FOLDER.findall(text) + [n for n in PROSE_FOLDER.findall(text) if os.path.isdir(os.path.join(root, n))]
        for name in FILE.findall(text):
            if not exists(root, folder, name, named):
                out.append("%s names `%s`, which is not in %s/" % (where, name, os.path.relpath(folder, root)))
        for name in FOLDER.findall(text):
            if not any(os.path.isdir(os.path.join(base, name)) for base in (folder, root)):
                out.append("%s names the folder `%s`, which does not exist" % (where, name))
        for target in LINK.findall(text):
            if not os.path.exists(os.path.join(folder, target)):
                out.append("%s links to %s, which does not exist" % (where, target))
    layout = os.path.join(root, "docs", "developing.md")
    with open(layout, encoding="utf-8") as f:
        text = f.read()
    section = text[text.index("## Code layout"):]
    for name in FOLDER.findall(section):
        path = os.path.join(root, name)
        if not os.path.isdir(path):
            out.append("docs/developing.md names the folder `%s`, which does not exist" % name)
        elif name.count("/") == 1 and name not in ("tests/", "bench/", "fuzz/") and \
                not os.path.exists(os.path.join(path, "README.md")):
            out.append("docs/developing.md says `%s` has a README.md of its own; it has none" % name)
    return out


def anchors(path):
    """The anchors a Markdown file's headings make, as GitHub makes them."""
    with open(path, encoding="utf-8") as f:
        heads = [l.lstrip("#").strip() for l in f.read().split("\n") if l.startswith("#")]
    return {re.sub(r"[^\w\- ]", "", h.lower()).replace(" ", "-") for h in heads}


def page_problems(root):
    """README.md and the guides: short enough, every picture and link
    there, every #anchor a heading."""
    out = []
    pages = [os.path.join(root, "README.md")] + sorted(glob.glob(os.path.join(root, "docs", "*.md")))
    with open(pages[0], encoding="utf-8") as f:
        lines = f.read().count("\n")
    if lines >= README_LINES:
        out.append("README.md has %d lines; keep it under %d and move the rest to docs/" % (lines, README_LINES))
    for page in pages:
        folder = os.path.dirname(page)
        with open(page, encoding="utf-8") as f:
            text = f.read()
        where = os.path.relpath(page, root)
        for target in LINK.findall(text):
            if not os.path.exists(os.path.join(folder, target)):
                out.append("%s links to %s, which does not exist" % (where, target))
        for target, anchor in ANCHORED.findall(text):
            path = os.path.join(folder, target) if target else page
            if path.endswith(".md") and os.path.exists(path) and anchor not in anchors(path):
                out.append("%s links to %s#%s, which has no such heading" % (where, target, anchor))
    return out


def main(argv):
    root = os.path.realpath(argv[0] if argv else os.path.join(os.path.dirname(__file__), "..", ".."))
    found = problems(root) + page_problems(root)
    for p in found:
        print(p)
    print("%d folder READMEs, %d problems" % (len(readmes(root)), len(found)))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
