#!/usr/bin/env python3
"""Prints the house's dependency graph and fails on an edge that runs upward.

    tools/check-deps.py BUILD_DIR

The floors, from the bottom: platform (its PDF layer, platform/pdfl, apart)
<- sink <- pagemodel <- layout <- engine <- app; writers stand on sink and
serve the engine; ocr stands on platform, sink and writers only. The plug-in's
boundary header (ocr/abi, included as ocr_api/ocr_abi.h, target ocr_abi) is a
floor of its own at the bottom, since both deliverables must read the same
records. Inside ocr/ the floors are, from the bottom: model (the recognition
document, tasks, pages and images) <- glyphs and segment beside it <- language
(on glyphs) <- recognize (on segment and language) <- blocks <- output <- api;
each floor may use every floor below it, none beside or above. Two kinds of
edge are read: the CMake links between the libraries (from CMake's own
graph of the configured BUILD_DIR) and the #include lines of every source
and header below each floor's folders. Tests and developer tools may use
any floor and are not checked.
"""

import json
import os
import re
import subprocess
import sys
import tempfile

# What each floor may use besides itself.
ALLOWED = {
    "ocr_abi": set(),
    "platform": set(),
    "pdfl": {"platform"},
    "sink": {"platform"},
    "writers": {"platform", "sink"},
    "pagemodel": {"platform", "sink"},
    "layout": {"platform", "sink", "pagemodel"},
    "engine": {"platform", "pdfl", "sink", "pagemodel", "layout", "writers", "ocr_abi"},
    "app": {"platform", "sink", "engine"},
}
# The plug-in's floors and the ones each stands on directly; a floor may use
# everything below those too, and what the whole plug-in may use outside ocr/.
OCR_USES_OUTSIDE = {"platform", "pdfl", "sink", "writers", "ocr_abi"}
OCR_STANDS_ON = {
    "ocr/model": set(),
    "ocr/glyphs": {"ocr/model"},
    "ocr/segment": {"ocr/model"},
    "ocr/language": {"ocr/glyphs"},
    "ocr/recognize": {"ocr/segment", "ocr/language"},
    "ocr/blocks": {"ocr/recognize"},
    "ocr/output": {"ocr/blocks"},
    "ocr/api": {"ocr/output"},
}


def below(floor):
    found = set()
    for lower in OCR_STANDS_ON[floor]:
        found |= {lower} | below(lower)
    return found


for ocr_floor in OCR_STANDS_ON:
    ALLOWED[ocr_floor] = OCR_USES_OUTSIDE | below(ocr_floor)
ORDER = ["ocr_abi", "platform", "pdfl", "sink", "writers", "pagemodel", "layout", "engine", "app"] + list(OCR_STANDS_ON)

# The folder (relative to the source root) a floor's code lives in.
def floor_of_path(rel):
    parts = rel.replace(os.sep, "/").split("/")
    if parts[0] == "platform":
        return "pdfl" if len(parts) > 1 and parts[1] == "pdfl" else "platform"
    if parts[0] == "ocr" and len(parts) > 1:
        return ocr_floor_of(parts[1], rel)
    return parts[0] if parts[0] in ALLOWED else None


# The floor of ocr/<folder>/...; a folder the floors above do not name is an
# error, so that a new library of the plug-in gets its place here.
def ocr_floor_of(folder, where):
    if folder == "abi":
        return "ocr_abi"
    if "ocr/" + folder not in OCR_STANDS_ON:
        sys.exit("check-deps: %s: ocr/%s is not one of the plug-in's floors (OCR_STANDS_ON)" % (where, folder))
    return "ocr/" + folder

# The floor an #include names, by the first folder of its path; the
# libraries of other projects that only the PDF layer may see.
INCLUDE_ROOTS = {
    "platform": "platform", "gdi": "platform", "imagekit": "platform", "polyclip": "platform",
    "pdfl": "pdfl", "sink": "sink", "writers": "writers", "pagemodel": "pagemodel",
    "layout": "layout", "engine": "engine", "app": "app", "net": "platform",
    "ocr_api": "ocr_abi",
}
PDF_LAYER_ONLY = ("qpdf", "poppler")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([A-Za-z0-9_]+)/([^>"]*)[>"]')


def cmake_edges(src, build):
    """(from_target, to_target, from_floor, to_floor) for each direct link."""
    query = os.path.join(build, ".cmake", "api", "v1", "query", "codemodel-v2")
    os.makedirs(os.path.dirname(query), exist_ok=True)
    open(query, "a").close()
    with tempfile.TemporaryDirectory() as tmp:
        dot = os.path.join(tmp, "deps.dot")
        subprocess.run(["cmake", "--graphviz=" + dot, build], check=True, stdout=subprocess.DEVNULL)
        links = []
        for line in open(dot, encoding="utf-8"):
            m = re.search(r'"node\d+" -> "node\d+".*// (\S+) -> (\S+)', line)
            if m:
                links.append((m.group(1), m.group(2)))
    reply = os.path.join(build, ".cmake", "api", "v1", "reply")
    index = sorted(f for f in os.listdir(reply) if f.startswith("index-"))[-1]
    index = json.load(open(os.path.join(reply, index)))
    codemodel = next(o for o in index["objects"] if o["kind"] == "codemodel")
    codemodel = json.load(open(os.path.join(reply, codemodel["jsonFile"])))
    floors = {}
    for target in codemodel["configurations"][0]["targets"]:
        info = json.load(open(os.path.join(reply, target["jsonFile"])))
        floors[info["name"]] = floor_of_path(info["paths"]["source"])
    if "ocr_abi" in floors:
        floors["ocr_abi"] = "ocr_abi"
    return [(a, b, floors.get(a), floors.get(b)) for a, b in links if floors.get(a) and floors.get(b)]


def include_edges(src):
    """(file, include, from_floor, to_floor or a foreign library) for each include of a floor's code."""
    edges = []
    for top in ["platform", "sink", "writers", "pagemodel", "layout", "engine", "app", "ocr"]:
        for dirpath, _, files in os.walk(os.path.join(src, top)):
            for name in files:
                if not name.endswith((".h", ".hpp", ".cpp", ".cc")):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, src)
                floor = floor_of_path(rel)
                for line in open(path, encoding="utf-8", errors="replace"):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    root = m.group(1)
                    if root == "ocr" and "/" in m.group(2):
                        edges.append((rel, root + "/" + m.group(2), floor, ocr_floor_of(m.group(2).split("/")[0], rel)))
                    elif root in INCLUDE_ROOTS:
                        edges.append((rel, root + "/" + m.group(2), floor, INCLUDE_ROOTS[root]))
                    elif root in PDF_LAYER_ONLY:
                        edges.append((rel, root + "/" + m.group(2), floor, root))
    return edges


def allowed(frm, to, include=None):
    if to in PDF_LAYER_ONLY:
        return frm == "pdfl"
    # The engine reads PDF through one door: the PDF layer's core headers
    # (pdfl/name.h), never its resource, filter or render parts.
    if frm == "engine" and to == "pdfl" and include and include.count("/") > 1:
        return False
    return frm == to or to in ALLOWED[frm]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check-deps.py BUILD_DIR")
    src = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.abspath(sys.argv[1])
    bad = []
    graph = {}
    for a, b, fa, fb in cmake_edges(src, build):
        if fa != fb:
            graph.setdefault(fa, set()).add(fb)
        if not allowed(fa, fb):
            bad.append("link    %s (%s) -> %s (%s)" % (a, fa, b, fb))
    for rel, inc, fa, fb in include_edges(src):
        if fa != fb and fb not in PDF_LAYER_ONLY:
            graph.setdefault(fa, set()).add(fb)
        if not allowed(fa, fb, inc):
            bad.append("include %s (%s) -> %s" % (rel, fa, inc))
    print("floors and what each uses:")
    for floor in ORDER:
        uses = sorted(graph.get(floor, ()), key=ORDER.index)
        print("  %-13s uses %s" % (floor, ", ".join(uses) if uses else "(nothing)"))
    if bad:
        print("edges that run upward or sideways:")
        for line in bad:
            print("  " + line)
        sys.exit(1)
    print("no edge runs upward")


if __name__ == "__main__":
    main()
