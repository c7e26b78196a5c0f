#!/usr/bin/env python3
"""Compiles one header check (cmake/Lomira.cmake) with a precompiled header
of standard and third-party headers, without letting it hide a missing include.

    header_check_compile.py <tier list> <compiler> -- <command>...

<command> is the compile command of the check's generated source (whose one
line includes the checked header): launcher and compiler first. Each line of
the tier list, largest tier first, names a precompiled header the build makes
and, after a tab, the header it is made from (standard library and fmt
headers, never one of ours).

The files the checked header includes on its own are listed first, by the
preprocessor alone (-M, a small part of a compile). A tier is used only if
every file its header includes is among them: it then declares nothing that
the checked header would not have seen alone, so a header that uses
std::vector without including <vector> (itself or through its includes)
still fails, compiled with a smaller tier or none. -Winvalid-pch makes a
tier that the compiler cannot use an error, not a slow check.
"""

import os
import subprocess
import sys

# Options naming the compile's outputs, left out of the listing run.
OUTPUT_OPTIONS_WITH_VALUE = {"-o", "-MF", "-MT", "-MQ"}
OUTPUT_OPTIONS = {"-c", "-MD", "-MMD"}


def included_files(compile_command):
    """The files a compile command reads, by the preprocessor's listing, or
    None when it does not preprocess."""
    listing = [compile_command[0], "-M", "-MF", "-"]
    arguments = iter(compile_command[1:])
    for argument in arguments:
        if argument in OUTPUT_OPTIONS_WITH_VALUE:
            next(arguments, None)
        elif argument not in OUTPUT_OPTIONS:
            listing.append(argument)
    result = subprocess.run(listing, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
    if result.returncode != 0:
        return None
    rule = result.stdout.decode().replace("\\\n", " ")
    return {os.path.normpath(path) for path in rule.partition(":")[2].split()}


def tier_files(precompiled, source, compile_command):
    """The files a tier's header includes, listed once per build of its
    precompiled header and kept beside it."""
    stamp = str(os.stat(precompiled + ".gch").st_mtime_ns)
    cache = precompiled + ".files"
    try:
        with open(cache, encoding="utf-8") as listing:
            lines = listing.read().splitlines()
        if lines and lines[0] == stamp:
            return set(lines[1:])
    except FileNotFoundError:
        pass
    # Listed with the check's own language and definitions.
    options = [argument for argument in compile_command[1:] if argument.startswith(("-D", "-std="))]
    files = included_files([compile_command[0], *options, "-x", "c++", source])
    if files is None:
        sys.exit(f"header_check_compile.py: {source} does not preprocess")
    files.discard(os.path.normpath(source))
    scratch = f"{cache}.{os.getpid()}"
    with open(scratch, "w", encoding="utf-8") as listing:
        listing.write("\n".join([stamp, *sorted(files)]) + "\n")
    os.replace(scratch, cache)
    return files


def main():
    separator = sys.argv.index("--")
    tier_list, compiler = sys.argv[1:separator]
    command = sys.argv[separator + 1:]
    position = command.index(compiler)
    compile_command = command[position:]
    with open(tier_list, encoding="utf-8") as lines:
        tiers = [line.rstrip("\n").split("\t") for line in lines if line.strip()]

    chosen = []
    included = included_files(compile_command)
    # A check that does not preprocess is compiled as it is, for the
    # compiler's own message.
    if included is not None:
        for precompiled, source in tiers:
            if tier_files(precompiled, source, compile_command) <= included:
                chosen = ["-include", precompiled, "-Winvalid-pch"]
                break
    command[position + 1:position + 1] = chosen
    os.execvp(command[0], command)


if __name__ == "__main__":
    main()
