#!/usr/bin/env python3
"""The library's lines, one item a line (an item's lines between " <> "), as
libmorvane(3) lists them or as README's table does:
    library_lines.py page LIBMORVANE.3
    library_lines.py readme README.md
The page's are the tags of its DIAGNOSTICS items (the .TP line and each .TQ
after it), as the page shows them; README's, the code spans of the first
column of its table headed "the line says"."""
import re
import shlex
import sys

# The font macros a tag is written with: those of two letters alternate their
# fonts between arguments with no space between them.
FONT_MACRO = re.compile(r"^\.(B|I|BI|IB|BR|RB|IR|RI) (.*)$")
ESCAPES = {"\\-": "-", "\\(lq": '"', "\\(rq": '"', "\\e": "\\", "\\&": ""}


def shown(line):
    match = FONT_MACRO.match(line)
    if match:
        words = shlex.split(match.group(2).replace("\\", "\\\\"))
        line = (" " if len(match.group(1)) == 1 else "").join(words)
    for escape, text in ESCAPES.items():
        line = line.replace(escape, text)
    return line


def page_items(path):
    items, inside, tag_next = [], False, None
    for line in open(path, encoding="utf-8").read().split("\n"):
        if line.startswith(".SH "):
            inside = line == ".SH DIAGNOSTICS"
            tag_next = None
        elif inside and tag_next:
            if tag_next == ".TP":
                items.append([])
            items[-1].append(shown(line))
            tag_next = None
        elif inside and line in (".TP", ".TQ"):
            tag_next = line
    return items


def readme_items(path):
    items, inside = [], False
    for line in open(path, encoding="utf-8").read().split("\n"):
        if line.startswith("| the line says |"):
            inside = True
        elif inside and line.startswith("|---"):
            continue
        elif inside and line.startswith("| "):
            items.append(re.findall(r"`([^`]*)`", line.split(" | ")[0]))
        elif inside:
            break
    return items


def main():
    kind, path = sys.argv[1:3]
    items = page_items(path) if kind == "page" else readme_items(path)
    for item in items:
        print(" <> ".join(item))


if __name__ == "__main__":
    main()
