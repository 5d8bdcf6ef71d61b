#!/usr/bin/env python3
"""Checks that the C library exports exactly the functions of its header.

The header's functions (every `VZ_CALL vz_...(` declaration) must equal the
names of the .def file, and those must equal, name for name,

  pe:  the export table of vurozizi3r_c.dll (objdump -p), or
  elf: the defined dynamic symbols of libvurozizi3r_c.so (nm -D).

Usage: check_c_exports.py --header H --def D pe DLL --objdump OBJDUMP
       check_c_exports.py --header H --def D elf SO --nm NM
"""

import argparse
import re
import subprocess
import sys


def header_functions(path):
    with open(path) as header:
        return set(re.findall(r"\bVZ_CALL\s+(vz_\w+)\s*\(", header.read()))


def def_exports(path):
    names = set()
    in_exports = False
    with open(path) as listing:
        for line in listing:
            line = line.split(";", 1)[0].strip()
            if not line:
                continue
            if line == "EXPORTS":
                in_exports = True
            elif in_exports:
                names.add(line.split()[0])
    return names


def pe_exports(dll, objdump):
    text = subprocess.run([objdump, "-p", dll], stdout=subprocess.PIPE,
                          check=True).stdout.decode()
    names = set()
    in_table = False
    for line in text.splitlines():
        if "[Ordinal/Name Pointer] Table" in line:
            in_table = True
            continue
        if in_table:
            match = re.match(r"\s*\[\s*\d+\]\s+(\S+)", line)
            if not match:
                break
            names.add(match.group(1))
    return names


def elf_exports(shared_object, nm):
    text = subprocess.run([nm, "-D", "--defined-only", shared_object],
                          stdout=subprocess.PIPE, check=True).stdout.decode()
    return {line.split()[-1] for line in text.splitlines() if line.strip()}


def compare(label, expected, found):
    errors = ["%s lacks %s" % (label, name) for name in sorted(expected - found)]
    errors += ["%s has %s, which is not a function of the header" % (label, name)
               for name in sorted(found - expected)]
    return errors


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--header", required=True)
    parser.add_argument("--def", dest="def_file", required=True)
    parser.add_argument("kind", choices=("pe", "elf"))
    parser.add_argument("library")
    parser.add_argument("--objdump")
    parser.add_argument("--nm")
    args = parser.parse_args()

    functions = header_functions(args.header)
    if not functions:
        print("FAIL: no functions found in %s" % args.header)
        return 1
    errors = compare("the .def file", functions, def_exports(args.def_file))
    if args.kind == "pe":
        found = pe_exports(args.library, args.objdump)
    else:
        found = elf_exports(args.library, args.nm)
    errors += compare(args.library, functions, found)
    for error in errors:
        print("FAIL: " + error)
    if not errors:
        print("%d functions exported, nothing else" % len(functions))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
