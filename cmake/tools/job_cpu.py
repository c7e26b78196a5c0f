#!/usr/bin/env python3
"""Runs one build job and appends what it cost to a log, for scripts/build-times.

    job_cpu.py <log> <command>...

The log gets one line per job: its output (the command's -o, as the build
folder's .ninja_log names it), then the user and system CPU seconds of the
job and everything it waited for (the compiler driver's cc1plus and
assembler, the header check's preprocessor listing, the linker's threads),
its wall seconds and its peak resident memory in megabytes. CPU time, unlike
wall time, hardly moves with the machine's load, so builds on a shared
machine compare by it. The job's exit status is passed on.
"""

import os
import subprocess
import sys
import time


def output_of(command):
    """The file a command writes: its -o; a static library's link runs as
    three commands (cmake -E rm -f <library>, ar qc <library> <objects>…,
    ranlib <library>), each logged under the library."""
    for flag, value in zip(command, command[1:]):
        if flag == "-o":
            return value
    program = os.path.basename(command[0])
    if program == "ar":
        return command[2]
    if program == "ranlib":
        return command[1]
    return command[-1]


def main():
    log, command = sys.argv[1], sys.argv[2:]
    start = time.monotonic()
    child = subprocess.Popen(command)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    line = (f"{output_of(command)}\t{usage.ru_utime:.3f}\t{usage.ru_stime:.3f}\t{wall:.3f}"
            f"\t{usage.ru_maxrss // 1024}\n")
    # One write of a short line to a file opened for appending: lines of jobs
    # ending at once never interleave.
    descriptor = os.open(log, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
    try:
        os.write(descriptor, line.encode())
    finally:
        os.close(descriptor)
    sys.exit(os.waitstatus_to_exitcode(status))


if __name__ == "__main__":
    main()
