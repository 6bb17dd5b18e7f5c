// Maps a page size to a Windows paper code (DMPAPER value) for the page
// setup of the Word, Excel and RTF writers, and the page setup that the Word
// and RTF writers share.
#pragma once

struct PaperSizeEntry {
  const char* name;  // kept for reading the table; no operation uses it
  int code;          // DMPAPER value
  int width;         // portrait width, twips
  int height;        // portrait height, twips
};

// The paper code of the row that fits a page of width x height twips, or -1
// when no row contains it either way. *landscape tells whether the page
// matches the row turned by 90 degrees. A row matches exactly within 30
// twips; otherwise the smallest row that contains the page wins.
int LookupPaperSize(int width, int height, bool* landscape);

// The bottom margin a page's section is written with: none. The page ends
// with a break of its own, so a reader whose text runs a line longer than the
// page's text area would otherwise carry the page's last lines onto a page of
// their own. Frames and shapes keep their places on the page.
inline int SectionBottomMargin(int /*pageBottomMargin*/) { return 0; }
