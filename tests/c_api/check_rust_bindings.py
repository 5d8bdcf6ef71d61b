#!/usr/bin/env python3
"""Checks that the Rust declarations of the C interface
(examples/rust_window/vurozizi3r_c.rs) say what the header says.

Read from the header, with its comments taken out: every #define of an
integer and every enumerator (name and value), the function-like macro
VZ_MAKE_VERSION, every typedef (an integer alias, a struct with its fields
in order, an opaque struct) and every function (result type, parameter
names and types). Read from the Rust file: `pub const`, `pub const fn`,
`pub type`, `pub struct` and the functions of its `extern "C"` block linked
to vurozizi3r_c. Both sets must be the same, item for item:

  - C types map to Rust as int32_t i32, uint32_t u32, uint8_t u8, char
    c_char, void c_void, a vz_ type by its name; `T*` is `*mut T` and
    `const T*` `*const T`; `T name[N]` is `[T; N]`;
  - an enumerator is a Rust i32 (or an alias of it, as vz_result), a #define
    an i32 or u32, with the same value;
  - a struct is #[repr(C)] with the same fields in the same order; an opaque
    one has no public field;
  - VZ_MAKE_VERSION is a const fn of the same parameters whose body gives
    what the macro gives, on a table of inputs;
  - the functions are in `extern "C"` (VZ_CALL is cdecl) under
    #[link(name = "vurozizi3r_c")].

A vz_ or VZ_ name that the reader of either file did not take as one of
these fails the check too, so a new kind of declaration cannot pass unseen.

With --self-test it first makes one change at a time to a copy of either
file (a function, a parameter, a field, a value, a calling convention...)
and must find each; then it checks the files themselves.

Usage: check_rust_bindings.py [--self-test] --header vurozizi3r_c.h
                              --rust vurozizi3r_c.rs
"""

import argparse
import re
import sys

C_SCALARS = {"int32_t": "i32", "uint32_t": "u32", "uint8_t": "u8",
             "char": "c_char", "void": "c_void"}
# The header's own preprocessor scaffolding, not part of the interface.
C_SCAFFOLDING = {"VZ_CALL", "VZ_API", "VUROZIZI3R_VUROZIZI3R_C_H_"}
INTEGER = r"(0[xX][0-9a-fA-F]+|[0-9]+)"
# Inputs on which VZ_MAKE_VERSION and its Rust twin must agree.
VERSION_INPUTS = [(0, 0, 0), (1, 3, 0), (0, 0, 255), (2, 255, 7),
                  (255, 1, 1), (0xFFFF, 0xFF, 0xFF)]


class Interface:
    """One side's declarations, in a form both sides share."""

    def __init__(self):
        self.constants = {}   # name -> (value, "enum" | "define" | rust type)
        self.macros = {}      # name -> (params, evaluate(args) -> int)
        self.aliases = {}     # name -> rust type
        self.structs = {}     # name -> [(field, rust type)], or None: opaque
        self.functions = {}   # name -> ([(param, rust type)], rust result)
        self.problems = []    # what could not be read, or is not allowed


def integer(text):
    text = text.replace("_", "")
    return int(text, 16) if text.lower().startswith("0x") else int(text)


def leftover_names(text, ignore=()):
    return sorted({name for name in re.findall(r"\b(?:vz|VZ)_\w*", text)
                   if name not in ignore})


# --- The header ----------------------------------------------------------------

def c_to_rust(c_type, known, where, problems):
    """The Rust type of a C type (without a name): qualifiers on each
    level, `const` before or after the base type meaning the pointee."""
    tokens = c_type.replace("*", " * ").split()
    base_const = False
    base = None
    levels = []  # for each '*': whether that pointer itself is const
    for token in tokens:
        if token == "const":
            if levels:
                levels[-1] = True
            else:
                base_const = True
        elif token == "*":
            levels.append(False)
        elif base is None and not levels:
            base = token
        else:
            problems.append("%s: cannot read the C type '%s'" % (where,
                                                                  c_type))
            return None
    if base in C_SCALARS:
        rust = C_SCALARS[base]
    elif base in known:
        rust = base
    else:
        problems.append("%s: unknown C type '%s'" % (where, c_type))
        return None
    if rust == "c_void" and not levels:
        return "()"
    pointee_const = base_const
    for pointer_const in levels:
        rust = "%s %s" % ("*const" if pointee_const else "*mut", rust)
        pointee_const = pointer_const
    return rust


def c_expression(body, params):
    """A macro body of shifts and ORs of its parameters, for evaluation."""
    body = re.sub(r"\(\s*u?int(?:8|16|32|64)_t\s*\)", "", body)
    return python_expression(body, params)


def python_expression(body, params):
    body = " ".join(body.split())
    names = set(re.findall(r"[A-Za-z_]\w*", body))
    if not re.fullmatch(r"[\w\s()<>|&+*-]*", body) or names - set(params):
        return None
    code = compile(body, "<macro>", "eval")

    def evaluate(args):
        return eval(code, {"__builtins__": {}},
                    dict(zip(params, args))) & 0xFFFFFFFF
    return evaluate


def read_header(text):
    side = Interface()
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    text = text.replace("\\\n", " ")

    # Preprocessor lines: integer constants and the one macro; the rest is
    # scaffolding (include guard, VZ_CALL, VZ_API, conditions).
    body_lines = []
    for line in text.splitlines():
        stripped = line.strip()
        if not stripped.startswith("#"):
            body_lines.append(line)
            continue
        define = re.fullmatch(r"#\s*define\s+(\w+)\s*(.*)", stripped)
        if define is None:
            continue
        name, value = define.group(1), define.group(2).strip()
        if name in C_SCAFFOLDING:
            continue
        number = re.fullmatch(r"\(?\s*%s[uUlL]*\s*\)?" % INTEGER, value)
        macro = re.fullmatch(r"\(([^)]*)\)\s*(.+)", value)
        if number:
            side.constants[name] = (integer(number.group(1)), "define")
        elif macro and "(" not in name:
            params = [p.strip() for p in macro.group(1).split(",")]
            evaluate = c_expression(macro.group(2), params)
            if evaluate is None:
                side.problems.append("header: cannot evaluate %s" % name)
            else:
                side.macros[name] = (params, evaluate)
        else:
            side.problems.append("header: unrecognised #define %s" % name)
    code = "\n".join(body_lines)
    code = re.sub(r'extern\s+"C"\s*\{', " ", code)

    spans = []

    def take(pattern):
        for match in re.finditer(pattern, code, flags=re.S):
            spans.append(match.span())
            yield match

    known = set()
    for match in take(r"\btypedef\s+(\w+)\s+(vz_\w+)\s*;"):
        if match.group(1) != "struct":
            known.add(match.group(2))
            side.aliases[match.group(2)] = c_to_rust(
                match.group(1), known, match.group(2), side.problems)
    for match in take(r"\btypedef\s+struct\s+(\w+)\s+(\w+)\s*;"):
        known.add(match.group(2))
        side.structs[match.group(2)] = None
    records = list(take(r"\btypedef\s+struct\s+(\w+)\s*\{(.*?)\}\s*(\w+)\s*;"))
    known.update(match.group(3) for match in records)
    for match in records:
        name = match.group(3)
        if match.group(1) != name:
            side.problems.append("header: struct %s is typedef'd as %s" % (
                match.group(1), name))
        fields = []
        for field in filter(None, (f.strip() for f in match.group(2).split(";"))):
            parts = re.fullmatch(r"(.*?)(\w+)\s*(?:\[\s*%s\s*\])?" % INTEGER,
                                 field, flags=re.S)
            if parts is None:
                side.problems.append("header: cannot read field '%s' of %s" % (
                    field, name))
                continue
            rust = c_to_rust(parts.group(1), known, "%s.%s" % (
                name, parts.group(2)), side.problems)
            if parts.group(3):
                rust = "[%s; %d]" % (rust, integer(parts.group(3)))
            fields.append((parts.group(2), rust))
        side.structs[name] = fields
    for match in take(r"\benum\s*\w*\s*\{(.*?)\}\s*;"):
        value = -1
        for entry in filter(None, (e.strip() for e in match.group(1).split(","))):
            parts = re.fullmatch(r"(\w+)(?:\s*=\s*%s)?" % INTEGER, entry)
            if parts is None:
                side.problems.append("header: cannot read enumerator '%s'" %
                                     entry)
                continue
            value = integer(parts.group(2)) if parts.group(2) else value + 1
            side.constants[parts.group(1)] = (value, "enum")
    for match in take(r"\bVZ_API\s+([^;]*?)\bVZ_CALL\s+(\w+)\s*\(([^)]*)\)\s*;"):
        name = match.group(2)
        result = c_to_rust(match.group(1), known, name + " result",
                           side.problems)
        params = []
        listed = " ".join(match.group(3).split())
        if listed != "void":
            for param in listed.split(","):
                parts = re.fullmatch(r"(.*?)(\w+)", param.strip())
                if parts is None or not parts.group(1).strip():
                    side.problems.append("header: %s: cannot read parameter "
                                         "'%s'" % (name, param.strip()))
                    continue
                params.append((parts.group(2), c_to_rust(
                    parts.group(1), known, "%s(%s)" % (name, parts.group(2)),
                    side.problems)))
        side.functions[name] = (params, result)

    rest = list(code)
    for start, end in spans:
        rest[start:end] = " " * (end - start)
    for name in leftover_names("".join(rest), C_SCAFFOLDING):
        side.problems.append("header: %s is declared in a way this check "
                             "does not read" % name)
    return side


# --- The Rust file ---------------------------------------------------------------

def rust_type(text):
    text = re.sub(r"\b(?:\w+::)+(\w)", r"\1", text)  # std::ffi::c_void
    text = " ".join(text.split())
    text = re.sub(r"\s*;\s*", "; ", text)
    text = re.sub(r"\[\s*", "[", text)
    return re.sub(r"\s*\]", "]", text)


def rust_params(listed, where, problems):
    params = []
    for param in filter(None, (p.strip() for p in listed.split(","))):
        parts = re.fullmatch(r"(\w+)\s*:\s*(.+)", param, flags=re.S)
        if parts is None:
            problems.append("rust: %s: cannot read parameter '%s'" % (where,
                                                                       param))
            continue
        params.append((parts.group(1), rust_type(parts.group(2))))
    return params


def read_rust(text):
    side = Interface()
    code = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    code = re.sub(r"//[^\n]*", "", code)
    spans = []

    def take(pattern):
        for match in re.finditer(pattern, code, flags=re.S):
            spans.append(match.span())
            yield match

    # Compile-time checks and imports say nothing of the interface.
    list(take(r"\bconst\s+_\s*:[^;]*?=\s*assert!\((?:[^;]|;(?!\s*(?:\n|$)))*?\)\s*;"))
    list(take(r"^\s*use\s+[^;]+;"))
    list(take(r"#!\[[^\]]*\]"))
    for match in take(r"\bpub\s+type\s+(\w+)\s*=\s*([^;]+);"):
        side.aliases[match.group(1)] = rust_type(match.group(2))
    for match in take(r"\bpub\s+const\s+fn\s+(\w+)\s*\(([^)]*)\)\s*->\s*"
                      r"([\w:]+)\s*\{([^{}]*)\}"):
        name = match.group(1)
        params = rust_params(match.group(2), name, side.problems)
        body = re.sub(r"\bas\s+u32\b", "", match.group(4))
        evaluate = python_expression(body, [p for p, _ in params])
        if evaluate is None or rust_type(match.group(3)) != "u32":
            side.problems.append("rust: cannot evaluate %s" % name)
        else:
            side.macros[name] = ([p for p, _ in params], evaluate)
    for match in take(r"\bpub\s+const\s+(\w+)\s*:\s*([\w:]+)\s*=\s*"
                      r"(0[xX][0-9a-fA-F_]+|[0-9_]+)\s*;"):
        side.constants[match.group(1)] = (integer(match.group(3)),
                                          rust_type(match.group(2)))
    for match in take(r"((?:#\[[^\]]*\]\s*)*)\bpub\s+struct\s+(\w+)\s*"
                      r"\{([^{}]*)\}"):
        name = match.group(2)
        if not re.search(r"#\[\s*repr\s*\(\s*C\s*\)\s*\]", match.group(1)):
            side.problems.append("rust: struct %s is not #[repr(C)]" % name)
        fields = []
        hidden = []
        for field in filter(None, (f.strip() for f in match.group(3).split(","))):
            parts = re.fullmatch(r"(pub\s+)?(\w+)\s*:\s*(.+)", field,
                                 flags=re.S)
            if parts is None:
                side.problems.append("rust: cannot read field '%s' of %s" % (
                    field, name))
            elif parts.group(1):
                fields.append((parts.group(2), rust_type(parts.group(3))))
            else:
                hidden.append(parts.group(2))
        if hidden and fields:
            side.problems.append("rust: %s has private fields %s" % (
                name, ", ".join(hidden)))
        side.structs[name] = fields if fields or not hidden else None
    for match in take(r"((?:#\[[^\]]*\]\s*)*)\bextern\s+\"(\w+)\"\s*"
                      r"\{([^{}]*)\}"):
        link = re.search(r"#\[\s*link\s*\(\s*name\s*=\s*\"(\w+)\"",
                         match.group(1))
        where = 'extern "%s" block' % match.group(2)
        if match.group(2) != "C":
            side.problems.append("rust: the functions are in an %s, not "
                                 "extern \"C\" (VZ_CALL is cdecl)" % where)
        if link is None or link.group(1) != "vurozizi3r_c":
            side.problems.append("rust: the %s is not "
                                 "#[link(name = \"vurozizi3r_c\")]" % where)
        block = match.group(3)
        declared = list(re.finditer(
            r"\bpub\s+fn\s+(\w+)\s*\(([^)]*)\)\s*(?:->\s*([^;]+?))?\s*;",
            block, flags=re.S))
        for function in declared:
            name = function.group(1)
            result = rust_type(function.group(3) or "()")
            side.functions[name] = (rust_params(function.group(2), name,
                                                side.problems), result)
        rest = re.sub(r"\bpub\s+fn\s+\w+\s*\([^)]*\)\s*(?:->\s*[^;]+?)?\s*;",
                      " ", block, flags=re.S)
        if rest.strip():
            side.problems.append("rust: the %s holds more than functions: %s"
                                 % (where, " ".join(rest.split())[:80]))

    rest = list(code)
    for start, end in spans:
        rest[start:end] = " " * (end - start)
    rest = "".join(rest)
    for name in leftover_names(rest):
        side.problems.append("rust: %s is declared in a way this check does "
                             "not read" % name)
    if re.search(r"\bpub\b", rest):
        side.problems.append("rust: a public item this check does not read: "
                             "%s" % " ".join(rest[rest.index("pub"):].split())[:80])
    return side


# --- The comparison --------------------------------------------------------------

def resolved(rust, aliases):
    seen = set()
    while rust in aliases and rust not in seen:
        seen.add(rust)
        rust = aliases[rust]
    return rust


def first_difference(c_items, rust_items):
    """Where two lists of (name, type) first differ, in words."""
    def say(item):
        return "%s: %s" % item if item else "nothing"
    for index in range(max(len(c_items), len(rust_items))):
        c_item = c_items[index] if index < len(c_items) else None
        r_item = rust_items[index] if index < len(rust_items) else None
        if c_item != r_item:
            counts = "" if len(c_items) == len(rust_items) else \
                "%d in the header, %d in Rust; " % (len(c_items),
                                                    len(rust_items))
            return "%snumber %d is %s in the header, %s in Rust" % (
                counts, index + 1, say(c_item), say(r_item))
    return None


def compare(header, rust):
    problems = header.problems + rust.problems

    def both(kind, c_names, rust_names):
        for name in sorted(set(c_names) - set(rust_names)):
            problems.append("%s %s is in the header, not in the Rust file" % (
                kind, name))
        for name in sorted(set(rust_names) - set(c_names)):
            problems.append("%s %s is in the Rust file, not in the header" % (
                kind, name))
        return sorted(set(c_names) & set(rust_names))

    for name in both("constant", header.constants, rust.constants):
        c_value, kind = header.constants[name]
        r_value, r_type = rust.constants[name]
        if c_value != r_value:
            problems.append("constant %s: %s in the header, %s in Rust" % (
                name, c_value, r_value))
        allowed = {"i32"} if kind == "enum" else {"i32", "u32"}
        if resolved(r_type, rust.aliases) not in allowed:
            problems.append("constant %s: Rust type %s, not %s (a C %s)" % (
                name, r_type, " or ".join(sorted(allowed)),
                "enumerator" if kind == "enum" else "#define"))
    for name in both("macro", header.macros, rust.macros):
        c_params, c_eval = header.macros[name]
        r_params, r_eval = rust.macros[name]
        if c_params != r_params:
            problems.append("macro %s: parameters (%s) in the header, (%s) in "
                            "Rust" % (name, ", ".join(c_params),
                                      ", ".join(r_params)))
            continue
        for args in VERSION_INPUTS[:1] if len(c_params) != 3 else VERSION_INPUTS:
            if c_eval(args) != r_eval(args):
                problems.append("macro %s%s: %#x in the header, %#x in Rust" % (
                    name, args, c_eval(args), r_eval(args)))
                break
    for name in both("type", header.aliases, rust.aliases):
        if header.aliases[name] != rust.aliases[name]:
            problems.append("type %s: %s from the header, %s in Rust" % (
                name, header.aliases[name], rust.aliases[name]))
    for name in both("struct", header.structs, rust.structs):
        c_fields, r_fields = header.structs[name], rust.structs[name]
        if (c_fields is None) != (r_fields is None):
            problems.append("struct %s: %s in the header, %s in Rust" % (
                name, "opaque" if c_fields is None else "a record",
                "opaque" if r_fields is None else "a record"))
        elif c_fields != r_fields:
            problems.append("struct %s: fields: %s" % (
                name, first_difference(c_fields, r_fields)))
    for name in both("function", header.functions, rust.functions):
        c_params, c_result = header.functions[name]
        r_params, r_result = rust.functions[name]
        if c_params != r_params:
            problems.append("function %s: parameters: %s" % (
                name, first_difference(c_params, r_params)))
        if c_result != r_result:
            problems.append("function %s: result %s from the header, %s in "
                            "Rust" % (name, c_result, r_result))
    return problems


def check(header_text, rust_text):
    header, rust = read_header(header_text), read_rust(rust_text)
    return compare(header, rust), header


# --- The self-test ---------------------------------------------------------------

# (what, side, text in that file, its replacement, words the finding holds)
MUTATIONS = [
    ("a function only in the header", "header",
     "VZ_API vz_result VZ_CALL vz_refresh(vz_view* view);",
     "VZ_API vz_result VZ_CALL vz_refresh(vz_view* view);\n"
     "VZ_API vz_result VZ_CALL vz_refresh2(vz_view* view);",
     "function vz_refresh2 is in the header"),
    ("a function gone from Rust", "rust",
     "    pub fn vz_refresh(view: *mut vz_view) -> vz_result;\n", "",
     "function vz_refresh is in the header"),
    ("a parameter's type in the header", "header",
     "int32_t* next_ms", "uint32_t* next_ms", "function vz_poll: parameters"),
    ("a parameter's constness in the header", "header",
     "const vz_frame* frame", "vz_frame* frame",
     "function vz_draw_frame: parameters"),
    ("a parameter renamed in Rust", "rust",
     "view: *mut vz_view, argb: u32", "view: *mut vz_view, colour: u32",
     "function vz_set_background_color"),
    ("two parameters swapped in Rust", "rust",
     "source_type: i32, x: u32, y: u32,", "source_type: i32, y: u32, x: u32,",
     "function vz_set_subview_crop: parameters"),
    ("a result type in the header", "header",
     "VZ_API uint32_t VZ_CALL vz_version(void);",
     "VZ_API int32_t VZ_CALL vz_version(void);", "function vz_version: result"),
    ("a void result in Rust", "rust",
     "pub fn vz_destroy(view: *mut vz_view);",
     "pub fn vz_destroy(view: *mut vz_view) -> vz_result;",
     "function vz_destroy: result"),
    ("a field added to the header", "header",
     "  uint32_t draw_path;", "  uint32_t draw_path;\n  uint32_t extra;",
     "struct vz_stats: fields"),
    ("two fields swapped in Rust", "rust",
     "    pub x: i32,\n    pub y: i32,\n", "    pub y: i32,\n    pub x: i32,\n",
     "struct vz_layout: fields"),
    ("an array's length in Rust", "rust",
     "[*const u8; 3]", "[*const u8; 2]", "struct vz_frame: fields"),
    ("#[repr(C)] gone in Rust", "rust",
     "#[repr(C)]\n#[derive(Clone, Copy, Debug, Default, PartialEq, Eq)]\n"
     "pub struct vz_tile_style",
     "#[derive(Clone, Copy, Debug, Default, PartialEq, Eq)]\n"
     "pub struct vz_tile_style", "vz_tile_style is not #[repr(C)]"),
    ("the opaque view given a field in Rust", "rust",
     "    _opaque: [u8; 0],", "    pub handle: usize,",
     "struct vz_view: opaque in the header"),
    ("an enumerator's value in the header", "header",
     "VZ_MIRROR = 0x100", "VZ_MIRROR = 0x200", "constant VZ_MIRROR"),
    ("an enumerator added to the header", "header",
     "VZ_ERROR_BAD_VALUE = 16", "VZ_ERROR_BAD_VALUE = 16,\n  VZ_ERROR_NEW",
     "constant VZ_ERROR_NEW is in the header"),
    ("a constant's value in Rust", "rust",
     "VZ_ERROR_BAD_VALUE: vz_result = 16", "VZ_ERROR_BAD_VALUE: vz_result = 17",
     "constant VZ_ERROR_BAD_VALUE"),
    ("an enumerator as u32 in Rust", "rust",
     "VZ_FORMAT_NV12: i32", "VZ_FORMAT_NV12: u32", "constant VZ_FORMAT_NV12"),
    ("the version in the header", "header",
     "#define VZ_VERSION_MINOR 3", "#define VZ_VERSION_MINOR 4",
     "constant VZ_VERSION_MINOR"),
    ("the version macro in Rust", "rust",
     "(minor << 8)", "(minor << 4)", "macro VZ_MAKE_VERSION"),
    ("the result alias in the header", "header",
     "typedef int32_t vz_result;", "typedef uint32_t vz_result;",
     "type vz_result"),
    ("the calling convention in Rust", "rust",
     '#[link(name = "vurozizi3r_c")]\nextern "C"',
     '#[link(name = "vurozizi3r_c")]\nextern "system"', 'not extern "C"'),
    ("the library's name in Rust", "rust",
     '#[link(name = "vurozizi3r_c")]', '#[link(name = "vurozizi3r")]',
     '#[link(name = "vurozizi3r_c")]'),
    ("a declaration this check cannot read in the header", "header",
     "typedef struct vz_view vz_view;",
     "typedef struct vz_view vz_view;\nVZ_API extern int32_t vz_global;",
     "vz_global is declared in a way"),
    ("a declaration this check cannot read in Rust", "rust",
     "pub type vz_result = i32;",
     "pub type vz_result = i32;\npub static VZ_GLOBAL: i32 = 0;",
     "VZ_GLOBAL is declared in a way"),
]


def self_test(header_text, rust_text):
    failures = []
    for what, side, old, new, words in MUTATIONS:
        texts = {"header": header_text, "rust": rust_text}
        if texts[side].count(old) != 1:
            failures.append("%s: '%s' is not in the %s file once" % (
                what, old.splitlines()[0], side))
            continue
        texts[side] = texts[side].replace(old, new)
        problems, _ = check(texts["header"], texts["rust"])
        if not any(words in problem for problem in problems):
            failures.append("%s: not found (%s)" % (
                what, "; ".join(problems) or "no difference seen"))
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--header", required=True)
    parser.add_argument("--rust", required=True)
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    with open(args.header) as f:
        header_text = f.read()
    with open(args.rust) as f:
        rust_text = f.read()
    failed = False
    if args.self_test:
        failures = self_test(header_text, rust_text)
        for failure in failures:
            print("self-test: " + failure)
        print("self-test: %d of %d changes found" % (
            len(MUTATIONS) - len(failures), len(MUTATIONS)))
        failed = bool(failures)
    problems, header = check(header_text, rust_text)
    for problem in problems:
        print(problem)
    if problems:
        print("%s and %s differ: %d findings" % (args.header, args.rust,
                                                 len(problems)))
        return 1
    print("the Rust declarations match the header: functions %d, structs %d "
          "(opaque %d), type aliases %d, constants %d, macros %d" % (
              len(header.functions), len(header.structs),
              sum(f is None for f in header.structs.values()),
              len(header.aliases), len(header.constants), len(header.macros)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
