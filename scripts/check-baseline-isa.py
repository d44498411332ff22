#!/usr/bin/env python3
"""Checks that the program runs on any x86-64 processor: only the files that are meant to hold
code for a wider instruction set (chosen at run time where the processor has it) do, and
nothing of theirs can stand in for the baseline's code.

Two ways a wider instruction reaches a processor without it:
  1. A baseline file uses one (a machine-specific flag, a target attribute, inline assembly).
  2. A wider file emits a definition that other files may link to: an inline function of a
     header compiled for the wider set is a weak definition, and the linker may keep that copy
     for every caller.
So: no instruction beyond the baseline outside the wider files, and no global or weak
definition in a wider file but its entry points.

usage: check-baseline-isa.py OBJECT_LIST_FILE WIDER_OBJECT=ENTRY[,ENTRY...] [...]
  OBJECT_LIST_FILE  one object file per line
  WIDER_OBJECT      the end of a wider file's object path, e.g. VoiceLoopAvx2.cpp.o
  ENTRY             a demangled function name the wider file may define for others

Exit status 0: all is well; 1: a problem (listed); 77: not an x86-64 build, or objdump missing.
"""

import multiprocessing
import re
import shutil
import subprocess
import sys

# Beyond SSE2: VEX and EVEX encodings (AVX, AVX2, FMA, AVX-512, F16C: the mnemonics that begin
# with "v" on vector registers, and vzeroupper), and the bit-manipulation and counting
# instructions that later processors added. (tzcnt is left out: compilers emit its encoding for
# a count of trailing zeros of a value that is not zero, which older processors run as bsf.)
VECTOR = re.compile(r"^v[a-z0-9]+$")
WIDE_REGISTER = re.compile(r"%[xyz]mm\d+|%k[0-7]")
LATER = {"vzeroupper", "vzeroall", "popcnt", "lzcnt", "andn", "bextr", "blsi", "blsmsk", "blsr", "bzhi",
         "mulx", "pdep", "pext", "rorx", "sarx", "shlx", "shrx", "movbe", "adcx", "adox"}
INSTRUCTION = re.compile(r"^\s+[0-9a-f]+:\s+(?:[a-z]+\s+)?([a-z][a-z0-9.]*)\s*(.*)$")
FUNCTION = re.compile(r"^[0-9a-f]+ <(.+)>:$")


def beyond_baseline(obj):
    """Functions of the object that use instructions beyond the baseline, with one example."""
    out = subprocess.run(["objdump", "-d", "--no-show-raw-insn", "-C", obj], capture_output=True, text=True).stdout
    found = {}
    function = "?"
    for line in out.splitlines():
        m = FUNCTION.match(line)
        if m:
            function = m.group(1)
            continue
        m = INSTRUCTION.match(line)
        if not m:
            continue
        mnemonic, operands = m.group(1), m.group(2)
        if mnemonic in LATER or (VECTOR.match(mnemonic) and WIDE_REGISTER.search(operands)):
            found.setdefault(function, mnemonic + " " + operands.strip())
    return obj, found


def shared_definitions(obj):
    """Globally visible and weak definitions of the object (demangled)."""
    out = subprocess.run(["nm", "-C", "--defined-only", obj], capture_output=True, text=True).stdout
    names = []
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[1] in ("T", "W", "V", "u", "D", "B", "R", "i"):
            names.append(parts[2])
    return names


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    if shutil.which("objdump") is None or shutil.which("nm") is None:
        print("objdump or nm missing: nothing checked")
        return 77
    with open(sys.argv[1]) as f:
        objects = [line.strip() for line in f if line.strip()]
    wider = {}
    for arg in sys.argv[2:]:
        name, _, entries = arg.partition("=")
        wider[name] = [e for e in entries.split(",") if e]

    def wider_entry(obj):
        for name, entries in wider.items():
            if obj.endswith(name):
                return entries
        return None

    head = subprocess.run(["objdump", "-f", objects[0]], capture_output=True, text=True).stdout if objects else ""
    if "x86-64" not in head:
        print("not an x86-64 build: nothing checked")
        return 77

    problems = []
    with multiprocessing.Pool() as pool:
        for obj, found in pool.imap_unordered(beyond_baseline, objects):
            if wider_entry(obj) is None:
                for function, example in sorted(found.items()):
                    problems.append(f"{obj}: {function} uses {example}")
    seen = set()
    for obj in objects:
        entries = wider_entry(obj)
        if entries is None:
            continue
        seen.add(obj)
        for name in shared_definitions(obj):
            if name.startswith("DW.ref.") or any(name.startswith(e + "(") or name == e for e in entries):
                continue
            problems.append(f"{obj}: defines {name} for other files (only {', '.join(entries)} may be)")
    for name in wider:
        if not any(o.endswith(name) for o in seen):
            problems.append(f"no object ends with {name}")

    for p in problems:
        print(p)
    print(f"{len(objects)} objects read, {len(seen)} with wider code, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
