#!/usr/bin/env python3
"""Installs a build of the library into a scratch prefix and builds and runs
the consumer host project (tests/consumer) against that prefix alone.

Steps, each failing the run with the step's output:
  1. cmake --install BUILD --prefix WORK/prefix, then the prefix must hold
     exactly the public headers, the library files named by --expect and the
     package's config files (nothing private: no platform seam headers, no
     test libraries);
  2. the package's version rule: a probe project asking for each version of
     --accept-version finds it, for each of --refuse-version does not, nor
     for a project of --other-pointer-size or a Windows one built by MSVC;
  3. the consumer is configured with CMAKE_PREFIX_PATH=WORK/prefix (and with
     --toolchain, a path inside the prefix: the installed toolchain file,
     and the -D settings given), as a host finds the package, and built in
     WORK/consumer;
  4. unless --no-run, the consumer runs, natively or, with --wine HARNESS,
     under Wine on an Xvfb display and a WINEPREFIX under WORK, started and
     stopped by the scene suite's harness (its Platform class), and must
     exit 0;
  5. with --example DIR and --example-toolchain FILE (inside the prefix),
     the example host DIR is configured and built from the prefix alone the
     same way, and its scenes are played under Wine by the harness, each
     checked by the pixels on the screen; with --no-crt-host DIR too, that
     console host is built the same way and must exit 0 under Wine.

Usage: run_consumer.py --cmake CMAKE --build BUILD --source CONSUMER_DIR
           --work WORK --expect FILE... [--package-dir PREFIX_DIR]
           [--toolchain PREFIX_FILE] [--generator G] [--config C]
           [-D VAR=VALUE]...
           [--accept-version V...] [--refuse-version V...]
           [--other-pointer-size N] [--wine HARNESS.py | --no-run]
           [--example DIR --example-toolchain PREFIX_FILE [--no-crt-host DIR]]
"""

import argparse
import glob
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import time

# A hang guard in seconds of a quiet machine; under Wine it is stretched by
# the load as the harness measures it (run_scenes.scaled).
RUN_TIMEOUT_S = 60
# The consumer's last line: every check it made and how many failed.
SUMMARY = re.compile(r"^vurozizi3r consumer: [0-9]+ checks, 0 failed$", re.M)
# The no-CRT host's last line when every check passed.
NO_CRT_SUMMARY = "no-CRT host: all checks passed"


class StepFailed(Exception):
    pass


def run(step, command, **kwargs):
    started = time.monotonic()
    result = subprocess.run(command, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                            **kwargs)
    output = result.stdout.decode(errors="replace")
    if result.returncode != 0:
        raise StepFailed("%s failed (exit %d): %s\n%s" % (
            step, result.returncode, " ".join(command), output))
    print("%s (%.1f s)" % (step, time.monotonic() - started), flush=True)
    return output


def installed_files(prefix):
    found = set()
    for folder, _, files in os.walk(prefix):
        for name in files:
            found.add(os.path.relpath(os.path.join(folder, name), prefix))
    return found


def check_layout(prefix, source_root, expect, package):
    headers = {os.path.join("include", "vurozizi3r", os.path.basename(path))
               for path in glob.glob(os.path.join(source_root, "include",
                                                  "vurozizi3r", "*.h"))}
    if not headers:
        raise StepFailed("no public headers found under %s" % source_root)
    wanted = headers | set(expect) | {
        os.path.join(package, name) for name in (
            "vurozizi3rConfig.cmake", "vurozizi3rConfigVersion.cmake",
            "vurozizi3rTargets.cmake")}
    found = installed_files(prefix)
    # One file of imported locations per installed configuration.
    per_config = {f for f in found if f.startswith(
        os.path.join(package, "vurozizi3rTargets-"))}
    missing = sorted(wanted - found)
    extra = sorted(found - wanted - per_config)
    problems = []
    if missing:
        problems.append("missing: " + ", ".join(missing))
    if extra:
        problems.append("not meant to be installed: " + ", ".join(extra))
    if not per_config:
        problems.append("no vurozizi3rTargets-<config>.cmake")
    if problems:
        raise StepFailed("install layout: " + "; ".join(problems))
    print("install layout: %d files as expected" % len(found), flush=True)


def check_versions(cmake, prefix, work, accept, refuse, other_pointer_size):
    """Asks for each version in a project without languages (so no compiler:
    the version rule alone decides), then for the right version in a project
    of the other pointer size and from a Windows host that is not MinGW g++,
    both of which must be refused."""
    probe = os.path.join(work, "version-probe")
    os.makedirs(probe, exist_ok=True)
    with open(os.path.join(probe, "CMakeLists.txt"), "w") as out:
        out.write("cmake_minimum_required(VERSION 3.21)\n"
                  "project(vurozizi3r_version_probe LANGUAGES NONE)\n"
                  "find_package(vurozizi3r ${WANTED} CONFIG QUIET ${ASK})\n"
                  "message(STATUS \"probe: ${WANTED} found=${vurozizi3r_FOUND}"
                  " version=${vurozizi3r_VERSION}"
                  " considered=${vurozizi3r_CONSIDERED_VERSIONS}"
                  " why=${vurozizi3r_NOT_FOUND_MESSAGE}\")\n")
    # (label, version asked for, -D settings, found?, words the refusal
    # must hold)
    probes = [(v, v, [], True, None) for v in accept]
    probes += [(v, v, [], False, None) for v in refuse]
    if other_pointer_size and accept:
        own_pointer_size = 12 - other_pointer_size
        probes.append(("%s with %d-byte pointers" % (accept[0],
                                                     other_pointer_size),
                       accept[0],
                       ["-DCMAKE_SIZEOF_VOID_P=%d" % other_pointer_size],
                       False, "%d-bit package, %d-bit project" % (
                           own_pointer_size * 8, other_pointer_size * 8)))
    if accept:
        # std::string crosses the boundary: a Windows host of another
        # compiler is refused, and told of the C interface.
        probes.append(("%s from an MSVC host" % accept[0], accept[0],
                       ["-DWIN32=1", "-DCMAKE_CXX_COMPILER_ID=MSVC"], False,
                       "COMPONENTS c) and link vurozizi3r::c"))
        # The C interface alone suits any compiler.
        probes.append(("%s COMPONENTS c from an MSVC host" % accept[0],
                       accept[0], ["-DWIN32=1", "-DCMAKE_CXX_COMPILER_ID=MSVC",
                                   "-DASK=COMPONENTS;c"], True, None))
        probes.append(("%s from a MinGW g++ host" % accept[0], accept[0],
                       ["-DWIN32=1", "-DMINGW=1",
                        "-DCMAKE_CXX_COMPILER_ID=GNU"], True, None))
    wrong = []
    for number, (label, version, defines, should_find,
                 words) in enumerate(probes):
        build = os.path.join(probe, "build-%d" % number)
        shutil.rmtree(build, ignore_errors=True)
        output = run("version probe %s" % label,
                     [cmake, "-S", probe, "-B", build,
                      "-DCMAKE_PREFIX_PATH=" + prefix, "-DWANTED=" + version]
                     + defines)
        found = "found=1" in output
        if found != should_find:
            wrong.append("%s %s" % (label, "refused" if should_find
                                    else "accepted"))
        elif words and words not in " ".join(output.split()):
            wrong.append("%s refused without saying \"%s\"" % (label, words))
    if wrong:
        raise StepFailed("package version rule: " + ", ".join(wrong))


def load_harness(harness):
    spec = importlib.util.spec_from_file_location("wine_harness", harness)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def installed_toolchain(prefix, relative):
    path = os.path.join(prefix, relative)
    if not os.path.isfile(path):
        raise StepFailed("the prefix holds no toolchain file %s" % relative)
    return path


def build_from_prefix(args, source, name, prefix, work, config):
    """Configures and builds the project at source from the prefix alone,
    with the installed toolchain file --example-toolchain, in WORK/name;
    answers its one program."""
    build = os.path.join(work, name)
    shutil.rmtree(build, ignore_errors=True)
    configure = [args.cmake, "-S", os.path.abspath(source), "-B", build,
                 "-DCMAKE_BUILD_TYPE=" + config,
                 "--toolchain", installed_toolchain(prefix,
                                                    args.example_toolchain),
                 "-DCMAKE_PREFIX_PATH=" + prefix]
    if args.generator:
        configure += ["-G", args.generator]
    run("%s configure" % name, configure)
    run("%s build" % name, [args.cmake, "--build", build, "-j4"])
    programs = [p for p in glob.glob(os.path.join(build, "*.exe"))
                if os.path.isfile(p)]
    if len(programs) != 1:
        raise StepFailed("expected one %s program, found %r" % (name,
                                                                programs))
    return programs[0]


def build_and_play_example(args, prefix, work, config):
    """Builds the example (and the no-CRT host) from the prefix alone and
    plays the example's scenes under Wine (and runs that host there)."""
    program = build_from_prefix(args, args.example, "example", prefix, work,
                                config)
    no_crt_host = None
    if args.no_crt_host:
        no_crt_host = build_from_prefix(args, args.no_crt_host,
                                        "no-crt-host", prefix, work, config)
    play_example(args.wine, work, program, no_crt_host)


def play_example(wine_harness, work, program, no_crt_host=None):
    """Plays every scene the example program lists under Wine, each checked
    by the pixels on the screen (the logs and screenshots go beside it), and
    runs the no-CRT host there, if given."""
    harness = load_harness(wine_harness)
    platform = harness.Platform(work)
    folder = os.path.dirname(program)
    failed = []
    played = 0
    try:
        platform.start()
        for scene in harness.list_scenes(platform, program):
            scene_run = harness.SceneRun(platform, program, folder, scene)
            ok = scene_run.play()
            played += 1
            print("%s example %s" % ("PASS" if ok else "FAIL", scene),
                  flush=True)
            for line in scene_run.notes + scene_run.failures:
                print("     " + line, flush=True)
            if not ok:
                failed.append(scene)
        if no_crt_host is not None:
            result = subprocess.run(
                ["wine", no_crt_host], env=platform.env,
                cwd=os.path.dirname(no_crt_host), stdin=subprocess.DEVNULL,
                stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                timeout=harness.scaled(RUN_TIMEOUT_S))
            output = result.stdout.decode(errors="replace")
            sys.stdout.write(output.replace("\r\n", "\n"))
            passed = NO_CRT_SUMMARY in output
            if result.returncode != 0 and not (
                    passed and harness.killed_while_exiting(
                        result.returncode)):
                failed.append("no-CRT host (exit %d)" % result.returncode)
            elif not passed:
                failed.append("no-CRT host (no summary)")
    finally:
        platform.stop()
    if failed or played == 0:
        raise StepFailed("example hosts failed: %s" % (
            " ".join(failed) if failed else "none played"))


def run_consumer(program, wine_harness, work):
    timeout = RUN_TIMEOUT_S
    if wine_harness is None:
        command, env, platform = [program], None, None
    else:
        harness = load_harness(wine_harness)
        platform = harness.Platform(work)
        display, boot_seconds = platform.start()
        print("Xvfb on :%s, wineboot -i took %.1f s" % (display, boot_seconds),
              flush=True)
        command, env = ["wine", program], platform.env
        timeout = harness.scaled(RUN_TIMEOUT_S)
    try:
        started = time.monotonic()
        result = subprocess.run(command, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE,
                                timeout=timeout)
    finally:
        if platform is not None:
            platform.stop()
    output = result.stdout.decode(errors="replace").replace("\r\n", "\n")
    sys.stdout.write(output)
    if (platform is not None and harness.killed_while_exiting(
            result.returncode) and SUMMARY.search(output)):
        # Every check had been made and had passed.
        print("Wine's server ended the consumer with SIGKILL while it exited,"
              " after its summary", flush=True)
    elif result.returncode != 0:
        sys.stdout.write(result.stderr.decode(errors="replace"))
        raise StepFailed("the consumer exited with %d" % result.returncode)
    print("consumer run (%.1f s)" % (time.monotonic() - started), flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--expect", nargs="+", required=True)
    parser.add_argument("--package-dir",
                        default=os.path.join("lib", "cmake", "vurozizi3r"))
    parser.add_argument("--toolchain")
    parser.add_argument("--generator")
    parser.add_argument("--config", default="")
    parser.add_argument("-D", dest="defines", action="append", default=[])
    parser.add_argument("--accept-version", nargs="*", default=[])
    parser.add_argument("--refuse-version", nargs="*", default=[])
    parser.add_argument("--other-pointer-size", type=int, default=0)
    parser.add_argument("--wine")
    parser.add_argument("--no-run", action="store_true",
                        help="build the consumer but do not run it")
    parser.add_argument("--example")
    parser.add_argument("--example-toolchain")
    parser.add_argument("--no-crt-host")
    args = parser.parse_args()

    source = os.path.abspath(args.source)
    source_root = os.path.dirname(os.path.dirname(source))
    work = os.path.abspath(args.work)
    prefix = os.path.join(work, "prefix")
    consumer = os.path.join(work, "consumer")
    os.makedirs(work, exist_ok=True)
    shutil.rmtree(prefix, ignore_errors=True)
    shutil.rmtree(consumer, ignore_errors=True)
    config = args.config or "Release"

    try:
        install = [args.cmake, "--install", args.build, "--prefix", prefix]
        if args.config:
            install += ["--config", args.config]
        run("install", install)
        check_layout(prefix, source_root, args.expect, args.package_dir)
        check_versions(args.cmake, prefix, work, args.accept_version,
                       args.refuse_version, args.other_pointer_size)

        configure = [args.cmake, "-S", source, "-B", consumer,
                     "-DCMAKE_BUILD_TYPE=" + config]
        if args.generator:
            configure += ["-G", args.generator]
        if args.toolchain:
            configure += ["--toolchain",
                          installed_toolchain(prefix, args.toolchain)]
        configure.append("-DCMAKE_PREFIX_PATH=" + prefix)
        configure += ["-D" + define for define in args.defines]
        run("consumer configure", configure)
        run("consumer build", [args.cmake, "--build", consumer, "-j4"])

        programs = [p for p in glob.glob(os.path.join(consumer,
                                                      "vurozizi3r_consumer*"))
                    if os.path.isfile(p) and os.access(p, os.X_OK)]
        if len(programs) != 1:
            raise StepFailed("expected one consumer program, found %r" %
                             programs)
        if args.no_run:
            print("consumer built: %s (not run here)" % programs[0])
        else:
            run_consumer(programs[0], args.wine, work)
        if args.example:
            build_and_play_example(args, prefix, work, config)
    except StepFailed as failure:
        print("FAIL " + str(failure), flush=True)
        return 1
    except subprocess.TimeoutExpired as timeout:
        print("FAIL timed out: %s" % " ".join(timeout.cmd), flush=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
