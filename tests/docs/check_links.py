#!/usr/bin/env python3
"""Checks that every relative link in README.md and docs/*.md resolves: the
file or folder exists and, for a link with a #fragment into a Markdown file,
that file has a heading with that anchor (GitHub's rule: lower case, spaces to
hyphens, punctuation dropped). Links with a scheme (https:, mailto:) are left
alone. With --self-test it first feeds itself pages with broken links and
fails if it accepts any.

Usage: check_links.py [--self-test] ROOT
"""

import os
import re
import sys
import tempfile

# [text](target) and ![alt](target), target up to a space or ')'; code spans
# and fenced blocks are removed before matching.
LINK = re.compile(r"!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^\s*\[[^\]]+\]:\s*(\S+)", re.MULTILINE)
FENCE = re.compile(r"^(```|~~~).*?^\1", re.MULTILINE | re.DOTALL)
CODE_SPAN = re.compile(r"`[^`\n]*`")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$", re.MULTILINE)


def strip_code(text):
    return CODE_SPAN.sub("", FENCE.sub("", text))


def anchor(heading):
    text = CODE_SPAN.sub(lambda m: m.group(0)[1:-1], heading).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors_of(path, cache):
    if path not in cache:
        with open(path, encoding="utf-8") as f:
            text = FENCE.sub("", f.read())
        seen = {}
        names = set()
        for heading in HEADING.findall(text):
            name = anchor(heading)
            count = seen.get(name, 0)
            names.add(name if count == 0 else "%s-%d" % (name, count))
            seen[name] = count + 1
        cache[path] = names
    return cache[path]


def pages(root):
    found = [os.path.join(root, "README.md")]
    docs = os.path.join(root, "docs")
    if os.path.isdir(docs):
        found += sorted(os.path.join(docs, name) for name in os.listdir(docs)
                        if name.endswith(".md"))
    return [page for page in found if os.path.isfile(page)]


def broken_links(root):
    problems = []
    cache = {}
    checked = 0
    for page in pages(root):
        with open(page, encoding="utf-8") as f:
            text = strip_code(f.read())
        targets = LINK.findall(text) + REFERENCE.findall(text)
        for target in targets:
            if re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*:", target):
                continue  # https:, mailto: ...
            checked += 1
            path, _, fragment = target.partition("#")
            where = os.path.relpath(page, root)
            resolved = (os.path.normpath(os.path.join(os.path.dirname(page), path))
                        if path else page)
            if not os.path.exists(resolved):
                problems.append("%s: '%s': no such file" % (where, target))
                continue
            if fragment and resolved.endswith(".md"):
                if fragment not in anchors_of(resolved, cache):
                    problems.append("%s: '%s': no heading with anchor '%s' in %s"
                                    % (where, target, fragment,
                                       os.path.relpath(resolved, root)))
    return checked, problems


def self_test():
    """Pages with one fault each must be refused; a good page accepted."""
    cases = {
        "missing file": "[x](docs/nothing.md)",
        "missing anchor": "[x](docs/a.md#no-such-heading)",
        "missing own anchor": "[x](#nowhere)",
        "missing image": "![x](docs/none.png)",
        "missing reference": "[x][r]\n\n[r]: docs/none.md",
    }
    good = ("# Top\n[a](docs/a.md#a-b-c) [b](#top) [c](docs/) "
            "[d](https://example.invalid/x) `[e](nothing.md)`\n"
            "```\n[f](nothing.md)\n```\n")
    failures = []
    for name, body in list(cases.items()) + [("good", good)]:
        with tempfile.TemporaryDirectory() as root:
            os.mkdir(os.path.join(root, "docs"))
            with open(os.path.join(root, "docs", "a.md"), "w") as f:
                f.write("# A, b: `c`\n")
            with open(os.path.join(root, "README.md"), "w") as f:
                f.write(body)
            _, problems = broken_links(root)
            if (name == "good") != (not problems):
                failures.append("%s: %s" % (name, problems or "accepted"))
    return failures


def main(argv):
    args = [a for a in argv if a != "--self-test"]
    if len(args) != 1:
        print(__doc__)
        return 2
    if "--self-test" in argv:
        failures = self_test()
        if failures:
            print("the checker's own test failed:\n  " + "\n  ".join(failures))
            return 1
    checked, problems = broken_links(args[0])
    for problem in problems:
        print(problem)
    print("%d relative links checked, %d broken" % (checked, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
