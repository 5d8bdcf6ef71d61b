#!/usr/bin/env python3
"""Installs the 64-bit and the 32-bit build of the library into one prefix
and checks that each host finds its own architecture there.

Steps, each failing the run with the step's output:
  1. each build is installed into a prefix of its own (WORK/x64-only,
     WORK/x86-only) and both into WORK/both, the 64-bit one first; the shared
     prefix must hold exactly the files of the two single installs, each as
     its own install wrote it, and the two may share only the headers and the
     toolchain files, byte for byte the same;
  2. a C project of each pointer size, built by the MinGW-w64 toolchain file
     the prefix holds, is configured against the single install of the other
     architecture and must be refused with the words that name the build to
     install (the package's version file writes them);
  3. against WORK/both, the consumer (tests/consumer: the C++ and the C
     interface, MinGW-w64 g++) and, with --no-crt-host, that host (clang-cl
     for the Visual C++ ABI) are configured and built for each architecture
     with the prefix's toolchain files: each must find the package of its own
     architecture, and every program and DLL in its build folder (the DLLs
     that $<TARGET_RUNTIME_DLLS> copied beside it) must be of its machine.

The 32-bit build is the windows-x86 preset's tree (--build-x86); when there
is none, the run is skipped (exit 77).

Usage: run_both_architectures.py --cmake CMAKE --build-x64 BUILD
           --build-x86 BUILD --consumer CONSUMER_DIR --work WORK
           [--no-crt-host DIR] [--generator G] [--config C]
"""

import argparse
import filecmp
import os
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_consumer import StepFailed, installed_files, run  # noqa: E402

SKIPPED = 77
# (install folder name, MinGW-w64 and clang-cl toolchain name, PE machine,
# pointer bits)
ARCHITECTURES = [("x64", "x86_64", 0x8664, 64), ("x86", "i686", 0x14C, 32)]
# What either architecture may install at the same path.
SHARED = ("include" + os.sep, os.path.join("share", "vurozizi3r") + os.sep)


def install(cmake, build, prefix, config):
    command = [cmake, "--install", build, "--prefix", prefix]
    if config:
        command += ["--config", config]
    run("install %s into %s" % (os.path.basename(build),
                                os.path.basename(prefix)), command)


def check_side_by_side(prefixes, both):
    """The shared prefix is the union of the single installs, no file of one
    architecture replaced by the other's."""
    single = {arch: installed_files(path) for arch, path in prefixes.items()}
    x64, x86 = single["x64"], single["x86"]
    found = installed_files(both)
    problems = []
    if found != x64 | x86:
        problems.append("the shared prefix differs from the two installs: "
                        "missing %s, more %s" % (
                            sorted((x64 | x86) - found),
                            sorted(found - (x64 | x86))))
    for path in sorted(x64 & x86):
        if not path.startswith(SHARED):
            problems.append("both architectures install %s" % path)
        elif not filecmp.cmp(os.path.join(prefixes["x64"], path),
                             os.path.join(prefixes["x86"], path),
                             shallow=False):
            problems.append("the architectures' %s differ" % path)
    for arch, files in single.items():
        for path in sorted(files & found):
            if not filecmp.cmp(os.path.join(prefixes[arch], path),
                               os.path.join(both, path), shallow=False):
                problems.append("%s of the %s install was replaced" % (
                    path, arch))
    if problems:
        raise StepFailed("side by side: " + "; ".join(problems))
    print("side by side: %d files, %d shared" % (len(found), len(x64 & x86)),
          flush=True)


def toolchain(prefix, name):
    path = os.path.join(prefix, "share", "vurozizi3r", "toolchains",
                        name + ".cmake")
    if not os.path.isfile(path):
        raise StepFailed("the prefix holds no toolchain file %s" % path)
    return path


def configure(args, source, build, prefix, toolchain_file, check=True):
    """Configures source in build (anew) against prefix alone; answers
    (exit code, output)."""
    shutil.rmtree(build, ignore_errors=True)
    command = [args.cmake, "-S", source, "-B", build,
               "-DCMAKE_BUILD_TYPE=" + (args.config or "Release"),
               "--toolchain", toolchain_file, "-DCMAKE_PREFIX_PATH=" + prefix]
    if args.generator:
        command += ["-G", args.generator]
    if check:
        return 0, run("configure %s" % os.path.basename(build), command)
    result = subprocess.run(command, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    return result.returncode, result.stdout.decode(errors="replace")


def check_refusals(args, work, prefixes):
    """A project of each pointer size against the other architecture's
    install alone: refused, naming the build it needs."""
    probe = os.path.join(work, "refusal-probe")
    os.makedirs(probe, exist_ok=True)
    with open(os.path.join(probe, "CMakeLists.txt"), "w") as out:
        out.write("cmake_minimum_required(VERSION 3.21)\n"
                  "project(vurozizi3r_refusal_probe LANGUAGES C)\n"
                  "find_package(vurozizi3r 1.0 CONFIG REQUIRED"
                  " COMPONENTS c)\n")
    wrong = []
    for (arch, _, _, bits), (other, other_toolchain, _, other_bits) in (
            (ARCHITECTURES[0], ARCHITECTURES[1]),
            (ARCHITECTURES[1], ARCHITECTURES[0])):
        build = os.path.join(work, "refused-%s-project-%s-prefix" % (
            other, arch))
        code, output = configure(args, probe, build, prefixes[arch],
                                 toolchain(prefixes[arch],
                                           "mingw-w64-" + other_toolchain),
                                 check=False)
        words = ("%d-bit package, %d-bit project: install the windows-%s "
                 "build" % (bits, other_bits, other))
        if code == 0:
            wrong.append("a %d-bit project found the %s install" % (
                other_bits, arch))
        elif words not in " ".join(output.split()):
            wrong.append("a %d-bit project refused by the %s install without"
                         " \"%s\":\n%s" % (other_bits, arch, words, output))
        else:
            print("refused: a %d-bit project by the %s install (\"%s\")" % (
                other_bits, arch, words), flush=True)
    if wrong:
        raise StepFailed("refusals: " + "; ".join(wrong))


def pe_machine(path):
    with open(path, "rb") as binary:
        header = binary.read(4096)
    if header[:2] != b"MZ":
        return None
    at = struct.unpack_from("<I", header, 0x3C)[0]
    if header[at:at + 4] != b"PE\0\0":
        return None
    return struct.unpack_from("<H", header, at + 4)[0]


def check_host(args, name, source, both, arch, toolchain_name, machine):
    """Builds source for arch against the shared prefix; the package found
    and every PE file beside the program must be that architecture's."""
    build = os.path.join(args.work, "%s-%s" % (name, arch))
    configure(args, source, build, both, toolchain(both, toolchain_name))
    run("build %s-%s" % (name, arch), [args.cmake, "--build", build, "-j4"])
    problems = []
    wanted_dir = os.path.join(both, "lib", "cmake", "vurozizi3r-" + arch)
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        found_dir = [line.split("=", 1)[1].strip() for line in cache
                     if line.startswith("vurozizi3r_DIR:")]
    if [os.path.realpath(d) for d in found_dir] != [os.path.realpath(
            wanted_dir)]:
        problems.append("found the package in %s, not %s" % (found_dir,
                                                               wanted_dir))
    binaries = sorted(n for n in os.listdir(build)
                      if n.lower().endswith((".exe", ".dll")))
    if not any(n.lower().endswith(".exe") for n in binaries) or not any(
            n.lower().endswith(".dll") for n in binaries):
        problems.append("no program with its DLLs: %s" % binaries)
    for binary in binaries:
        found = pe_machine(os.path.join(build, binary))
        if found != machine:
            problems.append("%s is for machine %s, not 0x%x" % (
                binary, "none" if found is None else "0x%x" % found,
                machine))
    if problems:
        raise StepFailed("%s for %s: %s" % (name, arch, "; ".join(problems)))
    print("%s for %s: found lib/cmake/vurozizi3r-%s; %s all %s" % (
        name, arch, arch, ", ".join(binaries), arch), flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build-x64", required=True)
    parser.add_argument("--build-x86", required=True)
    parser.add_argument("--consumer", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--no-crt-host")
    parser.add_argument("--generator")
    parser.add_argument("--config", default="")
    args = parser.parse_args()
    args.work = os.path.abspath(args.work)
    builds = {"x64": args.build_x64, "x86": args.build_x86}
    prefixes = {arch: os.path.join(args.work, arch + "-only")
                for arch in builds}
    both = os.path.join(args.work, "both")
    # Nothing of an earlier run stays to be read as this run's.
    for path in list(prefixes.values()) + [both]:
        shutil.rmtree(path, ignore_errors=True)
    if not os.path.isfile(os.path.join(builds["x86"], "cmake_install.cmake")):
        print("SKIP: no 32-bit build in %s (cmake --preset windows-x86 && "
              "cmake --build --preset windows-x86)" % builds["x86"],
              flush=True)
        return SKIPPED

    try:
        for arch, _, _, _ in ARCHITECTURES:
            install(args.cmake, builds[arch], prefixes[arch], args.config)
            install(args.cmake, builds[arch], both, args.config)
        check_side_by_side(prefixes, both)
        check_refusals(args, args.work, prefixes)
        for arch, toolchain_name, machine, _ in ARCHITECTURES:
            check_host(args, "consumer", os.path.abspath(args.consumer),
                       both, arch, "mingw-w64-" + toolchain_name, machine)
            if args.no_crt_host:
                check_host(args, "no-crt-host",
                           os.path.abspath(args.no_crt_host), both, arch,
                           "clang-cl-" + toolchain_name, machine)
    except StepFailed as failure:
        print("FAIL " + str(failure), flush=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
