#!/usr/bin/env python3
"""Finds functions with external linkage that are defined in more than one place.

Two definitions of one function in different translation units (say an out-of-line one in
one file and an inline one in a header) break the one-definition rule without a word from
the compiler or the linker: the linker keeps one, and which one can differ between an
optimised and an unoptimised build. Optimised objects have inlined most such functions
away, so their symbol tables cannot show it; their debug information still names every
function each unit defined, with the file and line of its body. This script reads it.

usage: check-one-definition.py OBJECT_LIST_FILE PATH_PART [PATH_PART...]
  OBJECT_LIST_FILE  one object file per line
  PATH_PART         only objects whose path holds one of these are read

Exit status 0: one definition each; 1: some function has two (they are listed);
77: the objects carry no debug information (nothing can be checked).
"""

import multiprocessing
import os
import re
import subprocess
import sys
from collections import defaultdict

DIE = re.compile(r"^\s*<(\d+)><([0-9a-f]+)>: Abbrev Number: \d+ \((DW_TAG_\w+)\)")
ATTRIBUTE = re.compile(r"^\s*<[0-9a-f]+>\s+(DW_AT_\w+)\s*:\s*(.*)$")
STRUCTOR = re.compile(r"(C[1-5]|D[0-5])[EI]")
REFERENCE = re.compile(r"<0x([0-9a-f]+)>")
WANTED = ("DW_AT_linkage_name", "DW_AT_MIPS_linkage_name", "DW_AT_decl_file", "DW_AT_decl_line",
          "DW_AT_declaration", "DW_AT_specification", "DW_AT_abstract_origin", "DW_AT_external")
FILTER = "Abbrev Number: [0-9]+ \\(DW_TAG|" + "|".join(WANTED)


def file_table(obj):
    """Index -> absolute path of the unit's line-table files (DWARF 5)."""
    out = subprocess.run(["readelf", "--debug-dump=rawline", obj], capture_output=True, text=True).stdout
    directories, files = {}, {}
    section = None
    for line in out.splitlines():
        if "The Directory Table" in line:
            section = "dirs"
            continue
        if "The File Name Table" in line:
            section = "files"
            continue
        if section and not line.strip():
            if section == "files" and files:
                break
            continue
        parts = line.split("\t")
        if section == "dirs" and len(parts) >= 2 and parts[0].strip().isdigit():
            directories[int(parts[0])] = parts[-1].rsplit("): ", 1)[-1].strip()
        elif section == "files" and len(parts) >= 3 and parts[0].strip().isdigit():
            name = parts[-1].rsplit("): ", 1)[-1].strip()
            directory = directories.get(int(parts[1]), "")
            base = directories.get(0, "")
            files[int(parts[0])] = os.path.normpath(os.path.join(base, directory, name))
    return files


def definitions(obj):
    """(linkage name, file, line) of every function with external linkage the unit defines."""
    files = file_table(obj)
    # grep drops the attributes nobody reads before Python sees them
    dump = subprocess.Popen("readelf --debug-dump=info '%s' 2>/dev/null | grep -E '%s'" % (obj, FILTER),
                            shell=True, stdout=subprocess.PIPE, text=True)
    dies = {}
    current = None
    for line in dump.stdout:
        m = DIE.match(line)
        if m:
            current = {"tag": m.group(3)} if m.group(3) == "DW_TAG_subprogram" else None
            if current is not None:
                dies[int(m.group(2), 16)] = current
            continue
        if current is None:
            continue
        a = ATTRIBUTE.match(line)
        if a and a.group(1) in WANTED:
            name, value = a.group(1), a.group(2).strip()
            if name in ("DW_AT_specification", "DW_AT_abstract_origin"):
                r = REFERENCE.search(value)
                if r:
                    current["ref"] = int(r.group(1), 16)
            elif name in ("DW_AT_linkage_name", "DW_AT_MIPS_linkage_name"):
                current["linkage"] = value.rsplit(": ", 1)[-1].strip()
            elif name == "DW_AT_decl_file":
                current["file"] = int(value.split()[0])
            elif name == "DW_AT_decl_line":
                current["line"] = int(value.split()[0])
            else:
                current[name] = True
    dump.wait()

    found = set()
    for die in dies.values():
        if die.get("DW_AT_declaration"):
            continue
        # the body's place is the first one found from the definition towards its declaration
        linkage, where, external, seen = None, None, False, set()
        d = die
        while d is not None and id(d) not in seen:
            seen.add(id(d))
            linkage = linkage or d.get("linkage")
            external = external or d.get("DW_AT_external", False)
            if where is None and "file" in d and "line" in d:
                where = (files.get(d["file"], "?"), d["line"])
            d = dies.get(d["ref"]) if "ref" in d else None
        # constructors and destructors: the class's declaration and the body give two places
        # for one definition in the debug information, so they are left out
        if linkage and STRUCTOR.search(linkage):
            continue
        if linkage and where and external:
            found.add((linkage, where[0], where[1]))
    return found


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    with open(sys.argv[1]) as f:
        objects = [o.strip() for o in f if o.strip()]
    parts = sys.argv[2:]
    objects = [o for o in objects if any(p in o for p in parts) and os.path.exists(o)]
    if not objects:
        print("no objects to check")
        return 77

    places = defaultdict(set)
    read_any = False
    with multiprocessing.Pool(min(4, os.cpu_count() or 1)) as pool:
        found = pool.map(definitions, objects, chunksize=1)
    for each in found:
        for linkage, path, line in each:
            read_any = True
            # Only the project's own functions: the system headers define some functions
            # twice on purpose (C++ overloads of a C function under one assembler name).
            # A cached object may name another checkout of the same tree, so a place is
            # its path from the source folder on.
            cut = path.rfind("/src/")
            if cut < 0:
                continue
            places[linkage].add((path[cut + 1:], line))
    if not read_any:
        print("the objects carry no debug information")
        return 77

    clashes = {k: v for k, v in places.items() if len(v) > 1}
    for linkage, where in sorted(clashes.items()):
        demangled = subprocess.run(["c++filt", linkage], capture_output=True, text=True).stdout.strip() or linkage
        print(f"{demangled} is defined in {len(where)} places:")
        for path, line in sorted(where):
            print(f"    {path}:{line}")
    print(f"{len(objects)} objects, {len(places)} functions, {len(clashes)} with more than one definition")
    return 1 if clashes else 0


if __name__ == "__main__":
    sys.exit(main())
