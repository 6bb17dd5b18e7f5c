#!/usr/bin/env python3
"""Sources of the OCR development set that no package ships ready-made.

    tools/dev-scan-docs.py latex LICENCE > doc.tex
    tools/dev-scan-docs.py html LICENCE NOTICE CODE > doc.html

latex: a LaTeX article (Palatino, Courier code) over a plain-text licence
laid out as the GNU FDL is: numbered section heads ("4. MODIFICATIONS"),
items with one-letter labels ("A. ..."), indented example notices. Quoted
terms are set in italics, acronyms in small capitals, URLs between angle
brackets, the closing addendum in a framed box, and the last sections in
small print; the contents list has dot leaders. Typeset with pdflatex.

html: a page for LibreOffice Writer to export to PDF: a large Carlito
heading, the licence in Liberation Serif, the notice in DejaVu Sans and
its last paragraph in 8 pt Carlito, then the code in DejaVu Sans Mono.
"""
import html
import re
import sys

SECTION = re.compile(r"^(\d+)\.\s+([A-Z][A-Z ]+)$")
ITEM = re.compile(r"^([A-Z])\.\s+(.*)$")
ACRONYM = re.compile(r"\b([A-Z]{2,})\b")
QUOTED = re.compile(r'"([^"]+)"')
URL = re.compile(r"<(https?://[^>]+)>")


def blocks(text):
    """Paragraphs of a plain text: runs of lines between blank lines, each
    with its first line's indentation."""
    out, lines = [], []
    for line in text.splitlines() + [""]:
        if line.strip():
            lines.append(line)
        elif lines:
            indent = len(lines[0]) - len(lines[0].lstrip())
            out.append((indent, [l.strip() for l in lines]))
            lines = []
    return out


def tex_escape(text):
    special = {"\\": r"\textbackslash{}", "&": r"\&", "%": r"\%", "$": r"\$", "#": r"\#", "_": r"\_",
               "{": r"\{", "}": r"\}", "~": r"\textasciitilde{}", "^": r"\textasciicircum{}"}
    return "".join(special.get(c, c) for c in text)


def tex_prose(text):
    text = URL.sub(lambda m: "\x01" + m.group(1) + "\x02", text)
    text = tex_escape(text)
    text = QUOTED.sub(lambda m: r"\emph{" + m.group(1) + "}", text)
    text = ACRONYM.sub(lambda m: r"\textsc{" + m.group(1).lower() + "}", text)
    return text.replace("\x01", r"\textlangle\texttt{").replace("\x02", r"}\textrangle{}")


def latex(licence):
    paragraphs = blocks(licence)
    title = paragraphs[0][1][0]
    out = [r"\documentclass[10pt]{article}", r"\usepackage[T1]{fontenc}", r"\usepackage{textcomp}",
           r"\usepackage{mathpazo}", r"\usepackage{courier}", r"\usepackage[a4paper,margin=25mm]{geometry}",
           r"\begin{document}", r"\begin{center}{\LARGE\bfseries " + tex_escape(title) + r"}\end{center}",
           r"\tableofcontents", r"\section{The licence}"]
    small = False
    in_list = False
    box_next = False
    for indent, lines in paragraphs[1:]:
        head = SECTION.match(lines[0])
        item = ITEM.match(lines[0])
        if in_list and not item:
            out.append(r"\end{itemize}")
            in_list = False
        if head and len(lines) == 1:
            if int(head.group(1)) == 9 and not small:
                out.append(r"\footnotesize")
                small = True
            out.append(r"\subsection{" + head.group(2).title() + "}")
        elif lines[0].startswith("ADDENDUM"):
            out.append(r"\normalsize\section{" + tex_escape(lines[0].split(":", 1)[1].strip()) + "}")
            small, box_next = False, True
        elif item:
            if not in_list:
                out.append(r"\begin{itemize}")
                in_list = True
            out.append(r"\item[" + item.group(1) + ".] " + tex_prose(" ".join([item.group(2)] + lines[1:])))
        elif indent >= 4:
            out.append(r"\begin{verbatim}" + "\n" + "\n".join(lines) + "\n" + r"\end{verbatim}")
        elif box_next:
            out.append(r"\noindent\fbox{\parbox{0.95\linewidth}{" + tex_prose(" ".join(lines)) + "}}\n")
            box_next = False
        else:
            out.append(tex_prose(" ".join(lines)) + "\n")
    if in_list:
        out.append(r"\end{itemize}")
    out.append(r"\end{document}")
    return "\n".join(out) + "\n"


def html_page(licence, notice, code):
    def paragraphs(text, style):
        return "".join(f'<p style="{style}">{html.escape(" ".join(lines))}</p>\n' for _, lines in blocks(text))

    serif = "font-family: 'Liberation Serif'; font-size: 11pt"
    sans = "font-family: 'DejaVu Sans'; font-size: 10pt"
    small = "font-family: 'Carlito'; font-size: 8pt"
    notice_blocks = blocks(notice)
    last = " ".join(notice_blocks[-1][1]) if notice_blocks else ""
    body = "\n".join(" ".join(lines) for _, lines in notice_blocks[:-1])
    return (
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Licences</title></head><body>\n"
        "<h1 style=\"font-family: 'Carlito'; font-size: 24pt\">Licences and notices</h1>\n"
        "<h2 style=\"font-family: 'Carlito'; font-size: 16pt\">The Artistic Licence</h2>\n"
        + paragraphs(licence, serif)
        + "<h2 style=\"font-family: 'Carlito'; font-size: 16pt\">A short notice</h2>\n"
        + paragraphs(body, sans)
        + f'<p style="{small}">{html.escape(last)}</p>\n'
        + "<h2 style=\"font-family: 'Carlito'; font-size: 16pt\">A shell script</h2>\n"
        + "<pre style=\"font-family: 'DejaVu Sans Mono'; font-size: 9pt\">"
        + html.escape(code.expandtabs(4))
        + "</pre>\n</body></html>\n"
    )


def main(argv):
    def read(path):
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()

    if len(argv) == 3 and argv[1] == "latex":
        sys.stdout.write(latex(read(argv[2])))
        return 0
    if len(argv) == 5 and argv[1] == "html":
        sys.stdout.write(html_page(read(argv[2]), read(argv[3]), read(argv[4])))
        return 0
    print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
