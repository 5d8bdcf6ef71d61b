#!/usr/bin/env python3
"""Checks the library's export table against the table of interface classes.

The expected set is generated from interface_classes.txt: for every class the
GNU C++ ABI forms of its four special members and its vtable symbol, plus the
three entry points. It must equal, name for name, either

  pe:  the export table of the DLL (objdump -p), or
  elf: the defined dynamic symbols of the shared object (nm -D);

on the ELF build every vtable symbol must also have the size and layout that
the table's slot counts give, and on both the two factory names must be one
address.
"""

import argparse
import collections
import re
import struct
import subprocess
import sys

NAMESPACE = "quillon::av"
# <nested-name> prefix of quillon::av; inside a member's mangled name the
# substitutions are S_ = quillon, S0_ = quillon::av, S1_ = the class.
NAMESPACE_PREFIX = "N7quillon2av"
FACTORY = "_ZN7quillon2av15AVVideoRootView14CreateInstanceEv"
FACTORY_ALIAS = "AVAPI_CreateInstance"
ENTRY_POINTS = {
    FACTORY_ALIAS: FACTORY_ALIAS,
    "AVAPI_CheckD3DOK": "AVAPI_CheckD3DOK",
    FACTORY: NAMESPACE + "::AVVideoRootView::CreateInstance()",
}
# Header words of every virtual table: offset to top, RTTI pointer (null:
# the library is built without RTTI).
HEADER_WORDS = 2
# The GNU ABI gives a virtual destructor two slots in each table: the
# complete object destructor (D1) and the deleting destructor (D0).
DESTRUCTOR_SLOTS = 2

Class = collections.namedtuple("Class", "name bases tables")


def fail(errors):
    for error in errors:
        print("FAIL: " + error)
    sys.exit(1)


def load_table(path):
    classes = []
    with open(path) as table:
        for number, line in enumerate(table, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = line.split()
            if len(fields) < 3:
                fail(["%s:%d: want class, bases, slot counts" % (path, number)])
            bases = [] if fields[1] == "-" else fields[1].split(",")
            classes.append(Class(fields[0], bases, [int(n) for n in fields[2:]]))
    return classes


def validate_table(classes):
    """The table's own rules: bases come first, a derived class keeps its
    first base's operations first, each further base brings its tables."""
    errors = []
    seen = {}
    for cls in classes:
        if cls.name in seen:
            errors.append("%s is listed twice" % cls.name)
        for base in cls.bases:
            if base not in seen:
                errors.append("%s: base %s is not listed before it"
                              % (cls.name, base))
        if errors:
            break
        bases = [seen[b] for b in cls.bases]
        want_tables = 1
        if bases:
            want_tables = len(bases[0].tables) + sum(len(b.tables)
                                                     for b in bases[1:])
        if len(cls.tables) != want_tables:
            errors.append("%s: %d virtual tables listed, its bases give %d"
                          % (cls.name, len(cls.tables), want_tables))
        elif bases:
            if cls.tables[0] < bases[0].tables[0]:
                errors.append("%s: first table has fewer slots than %s's"
                              % (cls.name, bases[0].name))
            inherited = bases[0].tables[1:] + [n for b in bases[1:]
                                               for n in b.tables]
            if cls.tables[1:] != inherited:
                errors.append("%s: further tables %s, its bases give %s"
                              % (cls.name, cls.tables[1:], inherited))
        seen[cls.name] = cls
    if errors:
        fail(errors)


def class_symbols(cls):
    """Mangled name -> demangled name of every symbol exported for a class."""
    qualified = "%s::%s" % (NAMESPACE, cls.name)
    nested = "%s%d%s" % (NAMESPACE_PREFIX, len(cls.name), cls.name)
    member = "_Z" + nested
    default_ctor = "%s::%s()" % (qualified, cls.name)
    copy_ctor = "%s::%s(%s const&)" % (qualified, cls.name, qualified)
    dtor = "%s::~%s()" % (qualified, cls.name)
    return {
        member + "C1Ev": default_ctor,         # complete object constructor
        member + "C2Ev": default_ctor,         # base object constructor
        member + "C1ERKS1_": copy_ctor,
        member + "C2ERKS1_": copy_ctor,
        member + "D0Ev": dtor,                 # deleting destructor
        member + "D1Ev": dtor,                 # complete object destructor
        member + "D2Ev": dtor,                 # base object destructor
        member + "aSERKS1_": "%s::operator=(%s const&)" % (qualified,
                                                          qualified),
        "_ZTV" + nested + "E": "vtable for " + qualified,
    }


def vtable_symbol(cls):
    return "_ZTV%s%d%sE" % (NAMESPACE_PREFIX, len(cls.name), cls.name)


def expected_symbols(classes):
    expected = dict(ENTRY_POINTS)
    for cls in classes:
        expected.update(class_symbols(cls))
    return expected


def demangle(names, cxxfilt):
    result = subprocess.run([cxxfilt], input="\n".join(names) + "\n",
                            capture_output=True, text=True, check=True)
    demangled = result.stdout.splitlines()
    if len(demangled) != len(names):
        fail(["%s answered %d lines for %d names"
              % (cxxfilt, len(demangled), len(names))])
    return dict(zip(names, demangled))


def check_generator(expected, cxxfilt):
    """The generated mangled names must mean what the table says."""
    demangled = demangle(sorted(expected), cxxfilt)
    errors = ["generated %s demangles to '%s', meant '%s'"
              % (name, demangled[name], expected[name])
              for name in sorted(expected) if demangled[name] != expected[name]]
    if errors:
        fail(errors)


def compare(kind, actual, expected, cxxfilt):
    errors = []
    counts = collections.Counter(actual)
    errors += ["%s: %s listed %d times" % (kind, name, n)
               for name, n in sorted(counts.items()) if n > 1]
    missing = sorted(set(expected) - set(actual))
    extra = sorted(set(actual) - set(expected))
    readable = demangle(missing + extra, cxxfilt) if missing + extra else {}
    errors += ["%s: missing %s  [%s]" % (kind, n, readable[n]) for n in missing]
    errors += ["%s: unexpected %s  [%s]" % (kind, n, readable[n]) for n in extra]
    return errors


def run(command):
    return subprocess.run(command, capture_output=True, text=True,
                          check=True).stdout


def summary(classes):
    members = 8 * len(classes)
    return ("%d names: %d classes x 8 member forms = %d, %d vtable symbols "
            "(%d virtual tables), %d entry points"
            % (members + len(classes) + len(ENTRY_POINTS), len(classes),
               members, len(classes), sum(len(c.tables) for c in classes),
               len(ENTRY_POINTS)))


# ---------------------------------------------------------------- PE (DLL)

EXPORT_ADDRESS = re.compile(
    r"^\s*\[\s*(\d+)\]\s+\+base\[\s*\d+\]\s+([0-9a-fA-F]+)\s+(\w+) RVA")
NAME_POINTER = re.compile(r"^\s*\[\s*(\d+)\]\s+(\S+)\s*$")


def read_pe_exports(objdump, dll):
    """Name -> RVA from objdump -p. Names in a PE export table carry no
    leading underscore on either x86 or x64; a cdecl C function is its plain
    name and C++ members are their Itanium mangled names, so one expected set
    serves both machines (a stdcall decoration, @n, would show as an extra)."""
    addresses, names, forwarders = {}, [], []
    in_names = False
    for line in run([objdump, "-p", dll]).splitlines():
        match = EXPORT_ADDRESS.match(line)
        if match:
            addresses[int(match.group(1))] = int(match.group(2), 16)
            if match.group(3) != "Export":
                forwarders.append(int(match.group(1)))
            continue
        if line.strip() == "[Ordinal/Name Pointer] Table":
            in_names = True
            continue
        if in_names:
            match = NAME_POINTER.match(line)
            if not match:
                in_names = False
                continue
            names.append((match.group(2), int(match.group(1))))
    errors = []
    if not names:
        errors.append("no export names found in %s" % dll)
    if forwarders:
        errors.append("forwarded exports at indices %s" % forwarders)
    if len(addresses) != len(names):
        errors.append("%d export addresses for %d names (exports by ordinal "
                      "only?)" % (len(addresses), len(names)))
    if errors:
        fail(errors)
    return [name for name, _ in names], {name: addresses.get(index)
                                         for name, index in names}


def check_pe(args, classes, expected):
    names, rvas = read_pe_exports(args.objdump, args.library)
    errors = compare("DLL", names, expected, args.cxxfilt)
    if not errors and rvas[FACTORY] != rvas[FACTORY_ALIAS]:
        errors.append("%s at RVA %#x, %s at RVA %#x: not one function"
                      % (FACTORY_ALIAS, rvas[FACTORY_ALIAS], FACTORY,
                         rvas[FACTORY]))
    return errors, ["DLL exports match: " + summary(classes),
                    "factory: both names at RVA %#x" % rvas[FACTORY]]


# ------------------------------------------------------------ ELF (.so)

def read_elf_symbols(nm, library):
    """Name -> (value, size, type) of the defined dynamic symbols."""
    symbols, names = {}, []
    for line in run([nm, "-D", "--defined-only", "-S", library]).splitlines():
        fields = line.split()
        if len(fields) == 4:
            value, size, kind, name = fields
        elif len(fields) == 3:
            (value, kind, name), size = fields, "0"
        else:
            continue
        names.append(name)
        symbols[name] = (int(value, 16), int(size, 16), kind)
    return names, symbols


class ElfImage:
    """The loadable bytes of an ELF file, addressed by virtual address."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        if self.data[:4] != b"\x7fELF" or self.data[5] != 1:
            fail(["%s is not a little-endian ELF file" % path])
        self.is64 = self.data[4] == 2
        self.word = 8 if self.is64 else 4
        if self.is64:
            shoff, = struct.unpack_from("<Q", self.data, 0x28)
            shentsize, shnum = struct.unpack_from("<HH", self.data, 0x3A)
            layout, fields = "<IIQQQQ", (1, 3, 4, 5)
        else:
            shoff, = struct.unpack_from("<I", self.data, 0x20)
            shentsize, shnum = struct.unpack_from("<HH", self.data, 0x2E)
            layout, fields = "<IIIIII", (1, 3, 4, 5)
        self.sections = []
        for i in range(shnum):
            header = struct.unpack_from(layout, self.data, shoff + i * shentsize)
            kind, addr, offset, size = (header[j] for j in fields)
            if kind != 8 and addr:  # SHT_NOBITS has no bytes in the file
                self.sections.append((addr, offset, size))

    def words(self, address, count):
        for addr, offset, size in self.sections:
            if addr <= address and address + count * self.word <= addr + size:
                start = offset + address - addr
                return struct.unpack_from("<%d%s" % (count, "q" if self.is64
                                                     else "i"),
                                          self.data, start)
        fail(["no section holds %#x..+%d words" % (address, count)])


def read_relocations(readelf, library):
    """Address -> symbol name of the dynamic relocations that name a symbol."""
    relocations = {}
    pattern = re.compile(r"^([0-9a-f]+)\s+[0-9a-f]+\s+\S+\s+[0-9a-f]+\s+(\S+)")
    for line in run([readelf, "-rW", library]).splitlines():
        match = pattern.match(line)
        if match:
            relocations[int(match.group(1), 16)] = match.group(2).split("@")[0]
    return relocations


def check_vtables(args, classes, symbols):
    """Size and layout of every vtable symbol. A class with no data has one
    pointer-sized sub-object per virtual table, so table t sits at offset
    t words from the top; each table is the header words, the two destructor
    slots, then the pure operations (all __cxa_pure_virtual)."""
    image = ElfImage(args.library)
    relocations = read_relocations(args.readelf, args.library)
    word = image.word
    errors = []
    for cls in classes:
        address, size, _ = symbols[vtable_symbol(cls)]
        slots = [HEADER_WORDS + DESTRUCTOR_SLOTS + n for n in cls.tables]
        if size != sum(slots) * word:
            errors.append("vtable for %s: %d bytes, want %s x %d = %d"
                          % (cls.name, size, "+".join(map(str, slots)), word,
                             sum(slots) * word))
            continue
        contents = image.words(address, sum(slots))
        start = 0
        for t, pure in enumerate(cls.tables):
            where = "vtable for %s, table %d" % (cls.name, t)
            if contents[start] != -t * word:
                errors.append("%s: offset to top %d, want %d"
                              % (where, contents[start], -t * word))
            if contents[start + 1] != 0 or address + (start + 1) * word in relocations:
                errors.append("%s: RTTI slot is not null" % where)
            first_op = start + HEADER_WORDS + DESTRUCTOR_SLOTS
            for slot in range(start + HEADER_WORDS, first_op + pure):
                target = relocations.get(address + slot * word)
                is_pure = target == "__cxa_pure_virtual"
                if is_pure != (slot >= first_op):
                    errors.append("%s: slot %d %s" % (
                        where, slot - start,
                        "is pure, want a destructor" if is_pure
                        else "is not pure (%s)" % target))
            start += slots[t]
    return errors


def check_elf(args, classes, expected):
    names, symbols = read_elf_symbols(args.nm, args.library)
    errors = compare(".so", names, expected, args.cxxfilt)
    if errors:
        return errors, []
    # Functions are strong text symbols; GCC always puts vtables in COMDAT
    # groups, so they are weak objects (V) even beside their key function.
    vtables = {vtable_symbol(c) for c in classes}
    for name in sorted(expected):
        kind = symbols[name][2]
        if kind not in (("V", "D", "R") if name in vtables else ("T",)):
            errors.append("%s has symbol type %s, want %s"
                          % (name, kind, "an object" if name in vtables
                             else "a strong function"))
    if symbols[FACTORY][0] != symbols[FACTORY_ALIAS][0]:
        errors.append("%s at %#x, %s at %#x: not one function"
                      % (FACTORY_ALIAS, symbols[FACTORY_ALIAS][0], FACTORY,
                         symbols[FACTORY][0]))
    errors += check_vtables(args, classes, symbols)
    return errors, [".so dynamic symbols match: " + summary(classes),
                    "vtables: sizes and layout match for %d symbols"
                    % len(classes),
                    "factory: both names at %#x" % symbols[FACTORY][0]]


def mutations(classes, with_layout):
    """Tables with one fault each, every one of which the check must reject:
    it shows that the comparison is not vacuous. Faults of slot counts only
    show where the vtables' sizes and layout are checked (ELF)."""
    by_name = {c.name: c for c in classes}

    def replace(name, **fields):
        return [c._replace(**fields) if c.name == name else c
                for c in classes]

    context, camera = by_name["AVContext"], by_name["AVCameraDevice"]
    if with_layout:
        yield "AVContext with one more operation", replace(
            "AVContext", tables=[context.tables[0] + 1])
        yield "AVCameraDevice with its further bases swapped", replace(
            "AVCameraDevice", bases=[camera.bases[0], camera.bases[2],
                                     camera.bases[1]],
            tables=[camera.tables[0], camera.tables[2], camera.tables[1]])
    yield "AVMicDevice left out", [c for c in classes
                                   if c.name != "AVMicDevice"]
    yield "an extra class", classes + [Class("AVSpeakerDevice",
                                             ["AVAudioDevice"], [9])]


def check_mutations(check, args, classes):
    errors = []
    for label, mutated in mutations(classes, check is check_elf):
        found, _ = check(args, mutated, expected_symbols(mutated))
        if not found:
            errors.append("the check accepts a table with " + label)
    return errors


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("format", choices=("pe", "elf", "list"))
    parser.add_argument("library", nargs="?")
    parser.add_argument("--table", required=True)
    parser.add_argument("--cxxfilt", default="c++filt")
    parser.add_argument("--objdump", default="objdump")
    parser.add_argument("--nm", default="nm")
    parser.add_argument("--readelf", default="readelf")
    args = parser.parse_args()

    classes = load_table(args.table)
    validate_table(classes)
    expected = expected_symbols(classes)
    check_generator(expected, args.cxxfilt)
    if args.format == "list":
        for name in sorted(expected):
            print("%-60s %s" % (name, expected[name]))
        print(summary(classes))
    elif args.library is None:
        parser.error("a library is needed for " + args.format)
    else:
        check = check_pe if args.format == "pe" else check_elf
        errors, report = check(args, classes, expected)
        if not errors:
            errors = check_mutations(check, args, classes)
        if errors:
            fail(errors)
        for line in report:
            print(line)
        print("and rejected each of %d faulty tables" % len(list(
            mutations(classes, check is check_elf))))

if __name__ == "__main__":
    main()
