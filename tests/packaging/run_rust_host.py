#!/usr/bin/env python3
"""Builds the example Rust host (examples/rust_window) from an installed
prefix with one rustc command and plays it under Wine, checked by the
pixels on the screen.

Steps, each failing the run with the step's output:
  1. the toolchain: RUSTC must hold the standard library of TARGET and
     LINKER must exist; otherwise the run is skipped (exit 77), saying what
     is missing. Debian's rustc (/usr/bin/rustc, package rustc) has it with
     libstd-rust-dev-windows: x86_64-pc-windows-gnu from the amd64 package,
     i686-pc-windows-gnu from the i386 one (libstd-rust-dev-windows:i386). A
     rustc from elsewhere cannot use them: a standard library fits only the
     compiler it was built with;
  2. cmake --install BUILD --prefix WORK/prefix;
  3. rustc compiles the example's rust_window.rs (with its vurozizi3r_c.rs)
     for TARGET, warnings as errors, and LINKER links it against the
     prefix's lib/libvurozizi3r_c.dll.a; the prefix's vurozizi3r_c.dll goes
     beside it, as the only DLL of the project it needs;
  4. its scenes are played under Wine by the scene suite's harness, each
     checked by the pixels on the screen.

Usage: run_rust_host.py --cmake CMAKE --build BUILD --work WORK
           --source EXAMPLE_DIR --rustc RUSTC --target TRIPLE
           --linker GCC --wine HARNESS.py [--config C]
"""

import argparse
import glob
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_consumer  # noqa: E402  (its steps and the harness's loader)

SKIPPED = 77  # ctest's SKIP_RETURN_CODE for this test


def missing_toolchain(rustc, target, linker):
    """What is missing to build for TARGET, or None."""
    if not os.path.isfile(rustc) or not os.access(rustc, os.X_OK):
        return "no %s (Debian: package rustc)" % rustc
    result = subprocess.run([rustc, "--print", "target-libdir",
                             "--target", target], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT,
                            stdin=subprocess.DEVNULL)
    libdir = result.stdout.decode(errors="replace").strip()
    if result.returncode != 0:
        return "%s does not know %s: %s" % (rustc, target, libdir)
    if not glob.glob(os.path.join(libdir, "libstd-*.rlib")):
        package = "libstd-rust-dev-windows" + (
            ":i386" if target.startswith("i686") else "")
        return "%s has no standard library for %s in %s (Debian: %s)" % (
            rustc, target, libdir, package)
    if shutil.which(linker) is None:
        return "no linker %s" % linker
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--rustc", required=True)
    parser.add_argument("--target", required=True)
    parser.add_argument("--linker", required=True)
    parser.add_argument("--wine", required=True)
    parser.add_argument("--config", default="")
    args = parser.parse_args()

    missing = missing_toolchain(args.rustc, args.target, args.linker)
    if missing:
        print("SKIP the Rust host is not built: " + missing, flush=True)
        return SKIPPED
    print(run_consumer.run("toolchain", [args.rustc, "--version"]).strip(),
          flush=True)

    work = os.path.abspath(args.work)
    prefix = os.path.join(work, "prefix")
    out = os.path.join(work, "rust_window")
    for folder in (prefix, out):
        shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(out)
    try:
        install = [args.cmake, "--install", args.build, "--prefix", prefix]
        if args.config:
            install += ["--config", args.config]
        run_consumer.run("install", install)
        program = os.path.join(out, "rust_window.exe")
        # Each architecture's files in a folder of its own (docs/package.md).
        arch = "x64" if args.target.startswith("x86_64") else "x86"
        run_consumer.run("rustc", [
            args.rustc, "--edition", "2021", "--crate-type", "bin",
            "--target", args.target, "-C", "linker=" + args.linker,
            "-C", "opt-level=2", "-C", "panic=abort", "-D", "warnings",
            "-L", "native=" + os.path.join(prefix, "lib", arch),
            "-o", program, os.path.join(os.path.abspath(args.source),
                                        "rust_window.rs")])
        # The one DLL it needs: the C library carries its own runtime.
        shutil.copy(os.path.join(prefix, "bin", arch, "vurozizi3r_c.dll"), out)
        run_consumer.play_example(args.wine, work, program)
    except run_consumer.StepFailed as failure:
        print("FAIL " + str(failure), flush=True)
        return 1
    except subprocess.TimeoutExpired as timeout:
        print("FAIL timed out: %s" % " ".join(timeout.cmd), flush=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
