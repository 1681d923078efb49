#!/usr/bin/env python3
"""Checks the include lines of src/ against the layer order in tools/layers.txt.

A file may include headers of its own folder and of lower folders only. An
include that goes up fails the check unless tools/layers.txt lists it as a
known violation; a listed violation that no longer exists fails too, so the
list only shrinks. An engine file may include wxWidgets headers of wxBase
only (wx GUI headers need the GUI library, and <wx/wx.h> or <wx/wxprec.h>
bring them in). An include written with "../" counts for the folder it
reaches. The output ends with the folder pairs that still include each other
and the folder cycles.

Usage: layers.py [--root DIR] [--list FILE]
Exit status 0 when the tree keeps to the order, 1 when it does not, 2 when
the list cannot be read.
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')

# Headers of wxBase (libwx_baseu and its net and xml parts): everything else
# under wx/ belongs to the GUI libraries.
WX_BASE = {
    "afterstd", "any", "anystr", "app", "apptrait", "archive", "arrimpl", "arrstr",
    "atomic", "base64", "beforestd", "buffer", "build", "chartype", "checkeddelete",
    "chkconf", "clntdata", "cmdargs", "cmdline", "compiler", "config", "confbase",
    "containr", "convauto", "cpp", "crt", "datetime", "datstrm", "dde", "debug",
    "defs", "dir", "dlimpexp", "dlist", "dynarray", "dynlib", "dynload", "encconv",
    "event", "eventfilter", "evtloop", "evtloopsrc", "except", "features", "ffile",
    "file", "fileconf", "filefn", "filename", "filesys", "fontenc", "fs_arc",
    "fs_filter", "fs_inet", "fs_mem", "fs_zip", "fswatcher", "hash", "hashmap",
    "hashset", "init", "intl", "iosfwrap", "ioswrap", "ipc", "ipcbase", "kbdstate",
    "language", "link", "list", "log", "longlong", "math", "memconf", "memory",
    "memtext", "mimetype", "module", "mousestate", "msgout", "msgqueue", "mstream",
    "object", "platform", "platinfo", "power", "process", "protocol/file",
    "protocol/ftp", "protocol/http", "protocol/log", "protocol/protocol", "ptr_scpd",
    "ptr_shrd", "recguard", "regex", "rtti", "scopedarray", "scopedptr", "scopeguard",
    "sckaddr", "sckipc", "sckstrm", "secretstore", "selstore", "setup", "sharedptr",
    "snglinst", "socket", "sstream", "stack", "stackwalk", "stdpaths", "stdstream",
    "stopwatch", "strconv", "stream", "string", "stringimpl", "stringops", "strvararg",
    "sysopt", "tarstrm", "textbuf", "textfile", "thread",
    "thrimpl", "time", "timer", "tls", "tokenzr", "tracker", "translation", "txtstrm",
    "typeinfo", "uilocale", "unichar", "uri", "url", "ustring", "utils", "variant",
    "vector", "version", "versioninfo", "volume", "weakref", "wfstream",
    "wxcrt", "wxcrtbase", "wxcrtvararg", "xlocale", "xml/xml", "xti",
    "xtistrm", "zipstrm", "zstream",
}


def read_list(path):
    """Answers (folders lowest first, engine folders, known violations)."""
    engine, gui, known = [], [], set()
    section = None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            if line.endswith(":") and " " not in line:
                section = line[:-1]
                continue
            if section == "engine":
                engine += line.split()
            elif section == "gui":
                gui += line.split()
            elif section == "known":
                parts = [p.strip() for p in line.split("->")]
                if len(parts) != 2 or not all(parts):
                    raise ValueError(f"{path}:{number}: expected 'from-file -> header'")
                known.add((parts[0], parts[1]))
            else:
                raise ValueError(f"{path}:{number}: text outside engine:, gui: or known:")
    return engine + gui, set(engine), known


def source_files(root):
    for folder, dirs, files in os.walk(os.path.join(root, "src")):
        dirs.sort()
        for name in sorted(files):
            if name.endswith((".h", ".hpp", ".cpp", ".cc")):
                full = os.path.join(folder, name)
                yield os.path.relpath(full, root).replace(os.sep, "/")


def folder_of(rel):
    """The layer folder of src/<folder>/...; None outside a folder."""
    parts = rel.split("/")
    return parts[1] if len(parts) > 2 and parts[0] == "src" else None


def edges(root, order):
    """Every include of a file under src/: (file, header, from folder, to folder)."""
    known_folders = set(order)
    for rel in source_files(root):
        src = folder_of(rel)
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            for line in f:
                m = INCLUDE.match(line)
                if not m:
                    continue
                header = m.group(1)
                first = resolved(rel, header).split("/", 1)[0]
                if "/" in header and first in known_folders:
                    yield rel, header, src, first
                elif first == "wx":
                    yield rel, header, src, "wx"


def resolved(rel, header):
    """The header's path below src/ when it is written with "..", else as written.

    "../console/X.h" from src/sound/a.cpp names src/console/X.h, and so does
    "sound/../console/X.h" (found through src/ on the include path): both
    belong to console, as "console/X.h" does.
    """
    parts = header.split("/")
    if ".." not in parts:
        return header
    base = os.path.dirname(rel) if parts[0] in (".", "..") else "src"
    path = os.path.normpath(os.path.join(base, header)).replace(os.sep, "/")
    return path[len("src/"):] if path.startswith("src/") else header


def wx_name(header):
    name = header[len("wx/"):]
    return name[:-2] if name.endswith(".h") else name


def cycles(graph):
    """Strongly connected components with more than one folder (Tarjan)."""
    index, low, stack, on, out = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                out.append(sorted(comp))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return out


def check(root, list_path=None):
    """Answers (exit status, report text) for the tree at `root`."""
    list_path = list_path or os.path.join(root, "tools", "layers.txt")
    try:
        order, engine, known = read_list(list_path)
    except (OSError, ValueError) as error:
        return 2, f"layers: {error}\n"
    rank = {name: i for i, name in enumerate(order)}

    errors, seen, graph = [], set(), {}
    for rel, header, src, dst in edges(root, order):
        if src is None or src not in rank:
            if src is not None:
                errors.append(f"{rel}: folder {src} is not in the layer order")
            continue
        if dst == "wx":
            if src in engine and wx_name(header) not in WX_BASE:
                if (rel, header) in known:
                    seen.add((rel, header))
                else:
                    errors.append(f"{rel} -> {header}: an engine file includes a wx GUI header")
            continue
        if dst != src:
            graph.setdefault(src, set()).add(dst)
        if rank[dst] > rank[src]:
            if (rel, header) in known:
                seen.add((rel, header))
            else:
                errors.append(f"{rel} -> {header}: {src} includes the higher folder {dst}")

    for rel, header in sorted(known - seen):
        errors.append(f"{rel} -> {header}: listed in {os.path.basename(list_path)} but gone; "
                      "take it off the list")

    pairs = sorted((a, b) for a in graph for b in graph[a] if a < b and a in graph.get(b, ()))
    lines = [f"Layer order: {' < '.join(order)}",
             f"Known violations left: {len(seen)}",
             f"Folder pairs that include each other: {len(pairs)}"]
    lines += [f"  {a} <-> {b}" for a, b in pairs]
    comps = cycles(graph)
    lines.append(f"Folder cycles: {len(comps)}")
    lines += [f"  {' '.join(comp)}" for comp in comps]
    lines += [f"error: {error}" for error in errors]
    return (1 if errors else 0), "\n".join(lines) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(here))
    parser.add_argument("--list", default=None)
    args = parser.parse_args()
    status, report = check(args.root, args.list)
    (sys.stderr if status == 2 else sys.stdout).write(report)
    return status


if __name__ == "__main__":
    sys.exit(main())
