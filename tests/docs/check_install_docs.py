#!/usr/bin/env python3
"""Checks that the install and use commands of README.md, docs/package.md and
docs/c_interface.md agree with an installed prefix and with the source tree.

The README's `cmake --install BUILD --prefix P` names the documented prefix
P. Then, in every page:
  - in a fenced shell block (sh, bash, or none), every word that is P or
    begins with P/ (also through a variable set to it, P=..., used as $P)
    must name a file or folder of the installed prefix; a word naming a
    prefix beside P (P-x64 for P) is refused; a word that begins with a
    folder of the source tree (cmake/, examples/, ...) must exist there; the
    build folder of `cmake --build` or `cmake --install` must have been
    configured (-B) earlier in the block;
  - every code span outside the fences that is a path inside a prefix
    (bin/..., lib/..., include/..., share/...) must exist in the installed
    one, with <arch> standing for each architecture installed (x64, x86) and
    * for any name;
  - every vurozizi3r::NAME must be a target that each installed package
    defines, and the version of every find_package(vurozizi3r VERSION ...)
    in a cmake block must be one that each installed package accepts (same
    major, not newer).
With --self-test it first feeds itself pages with one fault each and fails if
it accepts any. Without the prefix it is skipped (exit 77).

Usage: check_install_docs.py [--self-test] --prefix PREFIX ROOT
"""

import collections
import glob
import os
import re
import shlex
import sys
import tempfile

SKIPPED = 77
PAGES = ("README.md", os.path.join("docs", "package.md"),
         os.path.join("docs", "c_interface.md"))
FENCE = re.compile(r"^(```|~~~)([\w+-]*)[^\n]*\n(.*?)^\1", re.M | re.S)
CODE_SPAN = re.compile(r"`([^`\n]+)`")
SHELL = ("", "sh", "bash", "shell", "console")
PREFIX_PATH = re.compile(r"^(bin|lib|include|share)/[^\s]*$")
TARGET = re.compile(r"\bvurozizi3r::(\w+)")
FIND_PACKAGE = re.compile(r"find_package\(\s*vurozizi3r\s+([0-9][0-9.]*)")
DEFINED_TARGET = re.compile(r"add_library\(\s*vurozizi3r::(\w+)")
PACKAGE_VERSION = re.compile(r'set\(PACKAGE_VERSION "([0-9.]+)"\)')
ASSIGNMENT = re.compile(r"^([A-Za-z_][A-Za-z0-9_]*)=(.*)$")
VARIABLE = re.compile(r"\$(?:\{(\w+)\}|(\w+))")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def fenced_blocks(text):
    return [(m.group(2).lower(), m.group(3)) for m in FENCE.finditer(text)]


def shell_lines(block):
    """The block's commands, continuation lines joined, each as words
    (comments dropped)."""
    lines = []
    for line in block.replace("\\\n", " ").splitlines():
        try:
            words = shlex.split(line, comments=True)
        except ValueError:
            words = line.split()
        if words:
            lines.append(words)
    return lines


def expand(word, variables):
    return VARIABLE.sub(lambda m: variables.get(m.group(1) or m.group(2),
                                                m.group(0)), word)


class Install:
    """What the installed prefix holds: its files and folders, the package
    folders of each architecture, their targets and versions."""

    def __init__(self, prefix):
        self.prefix = os.path.abspath(prefix)
        packages = sorted(glob.glob(os.path.join(self.prefix, "lib", "cmake",
                                                 "vurozizi3r*")))
        self.archs = [os.path.basename(p).partition("-")[2] for p in packages
                      if "-" in os.path.basename(p)]
        self.targets = []   # one set per package
        self.versions = []  # one per package
        for package in packages:
            names = set()
            for path in glob.glob(os.path.join(package, "*.cmake")):
                text = read(path)
                names |= set(DEFINED_TARGET.findall(text))
                version = PACKAGE_VERSION.search(text)
                if version and path.endswith("ConfigVersion.cmake"):
                    self.versions.append(version.group(1))
            self.targets.append(names)

    def missing(self, relative):
        """The paths (with <arch> for each architecture) that do not match
        anything in the prefix."""
        forms = ([relative.replace("<arch>", arch) for arch in self.archs]
                 if "<arch>" in relative else [relative])
        if not forms:
            return [relative]
        return [form for form in forms
                if not glob.glob(os.path.join(self.prefix, form.rstrip("/")))]


def version_tuple(text):
    return tuple(int(part) for part in text.split("."))


def accepts(installed, asked):
    have, want = version_tuple(installed), version_tuple(asked)
    return have[0] == want[0] and have[:len(want)] >= want


def documented_prefixes(readme_text):
    found = []
    for language, block in fenced_blocks(readme_text):
        if language not in SHELL:
            continue
        for words in shell_lines(block):
            for i, word in enumerate(words[:-1]):
                if word == "--prefix" and "--install" in words:
                    found.append(words[i + 1].rstrip("/"))
    return found


def check_shell_block(block, where, root, prefix_root, install, problems,
                      checked):
    variables = {}
    configured = set()
    source_folders = {name for name in os.listdir(root)
                      if os.path.isdir(os.path.join(root, name))
                      and not name.startswith(".") and name != "build"}
    # The prefix and any beside it: /opt/pkg, /opt/pkg/..., /opt/pkg-x64.
    named = re.compile(re.escape(prefix_root) + r"[^\s;:,'\"]*")

    def check_word(word):
        for path in named.findall(word):
            if path == prefix_root or path.startswith(prefix_root + "/"):
                relative = path[len(prefix_root) + 1:]
                checked["prefix paths in commands"] += 1
                if relative and install.missing(relative):
                    problems.append("%s: %s: not in the installed prefix" % (
                        where, path))
            else:
                problems.append("%s: %s: names a prefix other than the"
                                " README's %s" % (where, path, prefix_root))
        if (not word.startswith(("/", "-", "$")) and "/" in word
                and word.split("/")[0] in source_folders):
            checked["source paths in commands"] += 1
            if not os.path.exists(os.path.join(root, word)):
                problems.append("%s: %s: not in the source tree" % (where,
                                                                     word))

    for words in shell_lines(block):
        while words and ASSIGNMENT.match(words[0]):
            name, value = ASSIGNMENT.match(words[0]).groups()
            variables[name] = expand(value, variables)
            check_word(variables[name])
            words = words[1:]
        words = [expand(w, variables) for w in words]
        for word in words:
            check_word(word)
        if words[:1] == ["cmake"]:
            for i, word in enumerate(words[:-1]):
                if word == "-B":
                    configured.add(os.path.normpath(words[i + 1]))
            if (len(words) > 2 and words[1] in ("--build", "--install")
                    and not words[2].startswith("-")):
                checked["build folders"] += 1
            if (len(words) > 2 and words[1] in ("--build", "--install")
                    and not words[2].startswith("-")
                    and os.path.normpath(words[2]) not in configured):
                problems.append("%s: `cmake %s %s`: no -B %s before it in the"
                                " block" % (where, words[1], words[2],
                                            words[2]))


def check_pages(root, prefix, checked=None):
    """The disagreements found; checked counts what was compared."""
    checked = collections.Counter() if checked is None else checked
    install = Install(prefix)
    problems = []
    if not install.archs and not install.targets:
        return ["%s holds no vurozizi3r package" % prefix]
    readme = os.path.join(root, "README.md")
    roots = documented_prefixes(read(readme)) if os.path.isfile(readme) else []
    if len(set(roots)) != 1:
        return ["README.md: expected one `cmake --install ... --prefix P`"
                " prefix, found %s" % sorted(set(roots))]
    prefix_root = roots[0]
    for page in PAGES:
        path = os.path.join(root, page)
        if not os.path.isfile(path):
            continue
        text = read(path)
        for number, (language, block) in enumerate(fenced_blocks(text), 1):
            where = "%s (code block %d)" % (page, number)
            if language in SHELL:
                check_shell_block(block, where, root, prefix_root, install,
                                  problems, checked)
            elif language == "cmake":
                for version in FIND_PACKAGE.findall(block):
                    checked["find_package versions"] += 1
                    for installed in install.versions:
                        if not accepts(installed, version):
                            problems.append(
                                "%s: find_package(vurozizi3r %s): the "
                                "installed %s does not accept it" % (
                                    where, version, installed))
        prose = FENCE.sub("", text)
        for span in CODE_SPAN.findall(prose):
            if PREFIX_PATH.match(span):
                checked["prefix paths in code spans"] += 1
                for form in install.missing(span):
                    problems.append("%s: `%s`: %s is not in the installed "
                                    "prefix" % (page, span, form))
        for name in sorted(set(TARGET.findall(text))):
            checked["targets"] += 1
            for targets in install.targets:
                if name not in targets:
                    problems.append("%s: vurozizi3r::%s: no such target in "
                                    "the installed package" % (page, name))
                    break
    return problems


def self_test():
    """Pages with one fault each must be refused; a good page accepted."""
    install_block = ("```sh\ncmake -S . -B build/x\ncmake --build build/x\n"
                     "cmake --install build/x --prefix /opt/pkg\n```\n")
    good = (install_block +
            "```sh\nP=/opt/pkg M=/usr\ncc -I$P/include $P/lib/x64/a.lib"
            " cmake/t.cmake  # /opt/pkg/nothing in a comment\n"
            "cmake -S my_host -B b -DCMAKE_PREFIX_PATH=/opt/pkg \\\n"
            "      --toolchain /opt/pkg/share/t/t.cmake\n```\n"
            "```cmake\nfind_package(vurozizi3r 1.0 CONFIG REQUIRED)\n"
            "target_link_libraries(h PRIVATE vurozizi3r::c)\n```\n"
            "`bin/<arch>/a.dll`, `lib/cmake/vurozizi3r-x64/*.cmake`,"
            " `share/t/`, `tests/x`\n")
    cases = {
        "missing prefix path": "```sh\nls /opt/pkg/bin/x64/b.dll\n```\n",
        "missing path through a variable":
            "```sh\nP=/opt/pkg\nls $P/lib/a.lib\n```\n",
        "prefix beside the README's": "```sh\nls /opt/pkg-x64/include\n```\n",
        "missing source path":
            "```sh\ncmake --toolchain cmake/none.cmake\n```\n",
        "build folder never configured":
            "```sh\ncmake --build build/y\n```\n",
        "missing code span path": "`bin/x64/b.dll`\n",
        "an architecture missing": "`lib/<arch>/a.lib`\n",
        "unknown target": "`vurozizi3r::cpp`\n",
        "version refused": "```cmake\nfind_package(vurozizi3r 1.4)\n```\n",
        "other major refused": "```cmake\nfind_package(vurozizi3r 2)\n```\n",
    }
    files = ["include/vurozizi3r/a.h", "lib/x64/a.lib", "bin/x64/a.dll",
             "bin/x86/a.dll", "lib/x86/b.lib", "share/t/t.cmake"]
    failures = []
    for name, body in [("good", "")] + list(cases.items()):
        with tempfile.TemporaryDirectory() as root:
            prefix = os.path.join(root, "prefix")
            for relative in files:
                os.makedirs(os.path.dirname(os.path.join(prefix, relative)),
                            exist_ok=True)
                open(os.path.join(prefix, relative), "w").close()
            for arch in ("x64", "x86"):
                package = os.path.join(prefix, "lib", "cmake",
                                       "vurozizi3r-" + arch)
                os.makedirs(package)
                with open(os.path.join(package, "vurozizi3rTargets.cmake"),
                          "w") as f:
                    f.write("add_library(vurozizi3r::c SHARED IMPORTED)\n")
                with open(os.path.join(package,
                                       "vurozizi3rConfigVersion.cmake"),
                          "w") as f:
                    f.write('set(PACKAGE_VERSION "1.3.0")\n')
            for folder in ("cmake", "tests", "docs"):
                os.makedirs(os.path.join(root, folder))
            open(os.path.join(root, "cmake", "t.cmake"), "w").close()
            with open(os.path.join(root, "README.md"), "w") as f:
                f.write(good)
            with open(os.path.join(root, "docs", "package.md"), "w") as f:
                f.write(body)
            problems = check_pages(root, prefix)
            if (name == "good") != (not problems):
                failures.append("%s: %s" % (name, problems or "accepted"))
    return failures


def main(argv):
    args = [a for a in argv if a != "--self-test"]
    if len(args) != 3 or args[0] != "--prefix":
        print(__doc__)
        return 2
    if "--self-test" in argv:
        failures = self_test()
        if failures:
            print("the checker's own test failed:\n  " + "\n  ".join(failures))
            return 1
    if not os.path.isdir(args[1]):
        print("SKIP: no installed prefix at %s" % args[1])
        return SKIPPED
    checked = collections.Counter()
    problems = check_pages(args[2], args[1], checked)
    for problem in problems:
        print(problem)
    print("%s against %s: %s checked, %d disagreements" % (
        ", ".join(PAGES), args[1],
        ", ".join("%d %s" % (n, what) for what, n in sorted(checked.items())),
        len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
