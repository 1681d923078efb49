#!/usr/bin/env python3
"""Checks that the engine library needs wxBase only.

Every symbol that an object of the engine library leaves undefined and that
only the wx GUI libraries define (not wxBase) fails the check: such an
object would pull the GUI libraries into every program that links the
engine. The output names each object with the GUI symbols it uses.

Usage: engine_symbols.py [--nm NM] --engine LIBRARY --base=LIBS --gui=LIBS
LIBS is a comma-separated list of library files or linker items (-L<dir>,
-l<name>) as CMake hands them over; other linker flags are passed by. Exit status 0 when the engine
keeps to wxBase, 1 when it does not, 2 when a library cannot be read.
"""
import argparse
import os
import subprocess
import sys


def resolve(items):
    """The shared library files that linker items name."""
    dirs = [item[2:] for item in items if item.startswith("-L")]
    dirs += ["/usr/local/lib", "/usr/lib", "/lib"]
    files = []
    for item in items:
        if item.startswith("-l"):
            for folder in dirs:
                path = os.path.join(folder, "lib" + item[2:] + ".so")
                if os.path.exists(path):
                    files.append(path)
                    break
            else:
                raise FileNotFoundError("no shared library for " + item)
        elif not item.startswith("-") and item:
            files.append(item)
    return files


def strip_version(symbol):
    """The symbol without its version (name@@VERSION or name@VERSION)."""
    return symbol.split("@", 1)[0]


def defined_symbols(nm_output):
    """The symbols that `nm -D --defined-only` lists."""
    names = set()
    for line in nm_output.splitlines():
        fields = line.split()
        if len(fields) >= 3:
            names.add(strip_version(fields[2]))
    return names


def undefined_by_object(nm_output):
    """Object name -> the symbols it leaves undefined, from `nm --undefined-only`
    on an archive (each member's list follows a line "member.o:")."""
    objects = {}
    current = None
    for line in nm_output.splitlines():
        stripped = line.strip()
        if not stripped:
            continue
        if stripped.endswith(":") and len(stripped.split()) == 1:
            current = stripped[:-1]
            objects.setdefault(current, set())
            continue
        fields = stripped.split()
        if current is not None and len(fields) == 2 and fields[0] == "U":
            objects[current].add(strip_version(fields[1]))
    return objects


def gui_uses(objects, base, gui):
    """Object name -> the sorted symbols it uses that only the GUI libraries define."""
    gui_only = gui - base
    found = {}
    for name, symbols in objects.items():
        used = sorted(symbols & gui_only)
        if used:
            found[name] = used
    return found


def report(found, demangle=lambda names: names):
    if not found:
        return 0, "The engine library uses no symbol of the wx GUI libraries.\n"
    lines = []
    for name in sorted(found):
        for symbol in demangle(found[name]):
            lines.append(f"{name}: uses the GUI symbol {symbol}")
    lines.append(f"{len(found)} engine objects need the wx GUI libraries; the engine may link wxBase only.")
    return 1, "\n".join(lines) + "\n"


def run(args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--nm", default="nm")
    parser.add_argument("--engine", required=True)
    parser.add_argument("--base", required=True)
    parser.add_argument("--gui", required=True)
    args = parser.parse_args(argv)
    try:
        base_files = resolve(args.base.split(","))
        gui_files = [f for f in resolve(args.gui.split(",")) if f not in base_files]
        base = defined_symbols(run([args.nm, "-D", "--defined-only"] + base_files))
        gui = defined_symbols(run([args.nm, "-D", "--defined-only"] + gui_files))
        objects = undefined_by_object(run([args.nm, "--undefined-only", args.engine]))
    except (OSError, subprocess.CalledProcessError) as error:
        print(f"engine_symbols: {error}", file=sys.stderr)
        return 2
    if not gui:
        print("engine_symbols: the GUI libraries define no symbols", file=sys.stderr)
        return 2

    def demangle(names):
        try:
            return run(["c++filt"] + list(names)).splitlines()
        except (OSError, subprocess.CalledProcessError):
            return names

    status, text = report(gui_uses(objects, base, gui), demangle)
    sys.stdout.write(text)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
