// The database's fonts by id, and the free fonts that stand in for those
// that this build can render: the AMS Type 1 programs of the Computer Modern
// faces themselves, and metric-compatible or close designs packaged by
// Debian for the others; the other ids get no records.
#pragma once

constexpr int kDatabaseFontCount = 246;

inline const char* const kDatabaseFontNames[kDatabaseFontCount] = {
    "BookAntiqua-Bold", "BookAntiqua-BoldItalic", "BookAntiqua-Italic", "ArialMT", "Arial-BoldMT",
    "Arial-BoldItalicMT", "Arial-ItalicMT", "ArialNarrow", "ArialNarrow-Bold", "ArialNarrow-BoldItalic",
    "ArialNarrow-Italic", "Arial-Black", "BookAntiqua", "BookmanOldStyle", "BookmanOldStyle-Bold",
    "BookmanOldStyle-BoldItalic", "BookmanOldStyle-Italic", "Calibri", "Calibri-Bold", "Calibri-Italic",
    "Calibri-BoldItalic", "CalifornianFB-Bold", "CalifornianFB-Italic", "CalifornianFB-Reg", "Cambria-BoldItalic",
    "Cambria-Bold", "Cambria-Italic", "Cambria", "ClassicalGaramondBT-Bold", "ClassicalGaramondBT-BoldItalic",
    "ClassicalGaramondBT-Roman", "ClassicalGaramondBT-Italic", "CMB10", "CMBSY10", "CMBX10", "CMBX12", "CMBX5",
    "CMBX6", "CMBX7", "CMBX8", "CMBX9", "CMBXSL10", "CMBXTI10", "CMCSC10", "CMDUNH10", "cmex10", "cmex7", "cmex8",
    "cmex9", "CMFF10", "CMFI10", "CMFIB8", "CMINCH", "CMITT10", "CMMI10", "CMMI12", "CMMI5", "CMMI6", "CMMI7",
    "CMMI8", "CMMI9", "CMMIB10", "CMR10", "CMR12", "CMR17", "CMR5", "CMR6", "CMR7", "CMR8", "CMR9", "CMSL10",
    "CMSL12", "CMSL8", "CMSL9", "CMSLTT10", "CMSS10", "CMSS12", "CMSS17", "CMSS8", "CMSS9", "CMSSBX10", "CMSSDC10",
    "CMSSI10", "CMSSI12", "CMSSI17", "CMSSI8", "CMSSI9", "CMSSQ8", "CMSSQI8", "CMSY10", "CMSY5", "CMSY6", "CMSY7",
    "CMSY8", "CMSY9", "CMTCSC10", "CMTEX10", "CMTEX8", "CMTEX9", "CMTI10", "CMTI12", "CMTI7", "CMTI8", "CMTI9",
    "CMTT10", "CMTT12", "CMTT8", "CMTT9", "CMU10", "CMVTT10", "ComicSansMS", "ComicSansMS-Bold",
    "CopperplateGothic-Bold", "dcbx10", "dcr10", "dcti10", "FelixTitlingMT", "Frutiger-Bold", "Frutiger-BoldCn",
    "Frutiger-Light", "Frutiger-LightCn", "Futura-Bold", "Futura-BookItalic", "Futura-Book", "Futura-Heavy",
    "Futura-Light", "Futura-Medium", "Futura-Bold", "Futura-BoldOblique", "Futura-Book", "Futura-BookOblique",
    "Futura", "Garamond", "Garamond-Bold", "Garamond-Italic", "Georgia", "Georgia-Bold", "Georgia-Italic",
    "Georgia-BoldItalic", "Helvetica-Black-SemiBold", "Helvetica-Black", "Helvetica-BlackItalic",
    "Helvetica-BlackOblique", "Helvetica-Bold", "Helvetica-BoldCondensed", "Helvetica-BoldOblique",
    "Helvetica-Compressed", "Helvetica-Condensed-Black-SemiBold", "Helvetica-Condensed-Black",
    "Helvetica-Condensed-BlackObl", "Helvetica-Condensed-Bold", "Helvetica-Condensed-BoldObl",
    "Helvetica-Condensed-Light-Light", "Helvetica-Condensed-Light", "Helvetica-Condensed-LightObl",
    "Helvetica-Condensed-Oblique", "Helvetica-Condensed-Thin", "Helvetica-Condensed", "Helvetica-Fraction",
    "Helvetica-FractionBold", "Helvetica-Light", "Helvetica-LightItalic", "Helvetica-LightOblique",
    "Helvetica-MediumCondensed", "Helvetica-Oblique", "Helvetica", "Myriad-Roman", "PalatinoLinotype-Roman",
    "PalatinoLinotype-Bold", "PalatinoLinotype-BoldItalic", "PalatinoLinotype-Italic", "Papyrus-Regular",
    "Swiss721BT-Roman", "Sylfaen", "SymbolMT", "Tahoma", "Tahoma-Bold", "Tele-Grotesk-Fett", "Tele-Grotesk-Halb",
    "Tele-Grotesk-Norm", "Tele-Grotesk-Ultr", "TimesNewRomanPSMT", "TimesNewRomanPS-BoldMT",
    "TimesNewRomanPS-BoldItalicMT", "TimesNewRomanPS-ItalicMT", "TrebuchetMS", "TrebuchetMS-Bold",
    "Trebuchet-BoldItalic", "TrebuchetMS-Italic", "UniversLTStd-Black", "UniversLTStd-BlackEx",
    "UniversLTStd-BlackExObl", "UniversLTStd-BlackObl", "UniversLTStd-Bold", "UniversLTStd-BoldCn",
    "UniversLTStd-BoldCnObl", "UniversLTStd-BoldEx", "UniversLTStd-BoldExObl", "UniversLTStd-BoldObl",
    "UniversLTStd-Cn", "UniversLTStd-CnObl", "UniversLTStd-Ex", "UniversLTStd-ExObl", "UniversLTStd-Light",
    "UniversLTStd-LightCn", "UniversLTStd-LightCnObl", "UniversLTStd-LightObl", "UniversLTStd-LightUltraCn",
    "UniversLTStd-Obl", "UniversLTStd-ThinUltraCn", "UniversLTStd-UltraCn", "UniversLTStd-XBlack",
    "UniversLTStd-XBlackEx", "UniversLTStd-XBlackExObl", "UniversLTStd-XBlackObl", "UniversLTStd", "Verdana",
    "Verdana-Bold", "Verdana-Italic", "Verdana-BoldItalic", "Webdings", "Wingdings-Regular", "Wingdings2",
    "Wingdings3", "ZurichBT-Black", "ZurichBT-BlackExtended", "ZurichBT-BlackItalic", "ZurichBT-Bold",
    "ZurichBT-BoldCondensed", "ZurichBT-BoldCondensedItalic", "ZurichBT-BoldExtended", "ZurichBT-BoldExtraCondensed",
    "ZurichBT-BoldItalic", "ZurichBT-ExtraBlack", "ZurichBT-ExtraCondensed", "ZurichBT-Italic",
    "ZurichBT-ItalicCondensed", "ZurichBT-Light", "ZurichBT-LightCondensed", "ZurichBT-LightCondensedItalic",
    "ZurichBT-LightExtraCondensed", "ZurichBT-LightItalic", "ZurichBT-Roman", "ZurichBT-RomanCondensed",
    "ZurichBT-RomanExtended", "ZurichBT-UltraBlackExtended",
};

// A stand-in for a face of another maker names that face in the database's
// font table (family and style); TeX's own programs name themselves.
struct SourceFont {
  int id;
  const char* file;
  const char* family = nullptr;
  const char* style = nullptr;
};

inline const SourceFont kSourceFonts[] = {
    {3, "LiberationSans-Regular.ttf", "Arial", "Regular"},  // ArialMT
    {4, "LiberationSans-Bold.ttf", "Arial", "Bold"},  // Arial-BoldMT
    {5, "LiberationSans-BoldItalic.ttf", "Arial", "Bold Italic"},  // Arial-BoldItalicMT
    {6, "LiberationSans-Italic.ttf", "Arial", "Italic"},  // Arial-ItalicMT
    {32, "cmb10.pfb"},  // CMB10
    {33, "cmbsy10.pfb"},  // CMBSY10
    {34, "cmbx10.pfb"},  // CMBX10
    {35, "cmbx12.pfb"},  // CMBX12
    {36, "cmbx5.pfb"},  // CMBX5
    {37, "cmbx6.pfb"},  // CMBX6
    {38, "cmbx7.pfb"},  // CMBX7
    {39, "cmbx8.pfb"},  // CMBX8
    {40, "cmbx9.pfb"},  // CMBX9
    {41, "cmbxsl10.pfb"},  // CMBXSL10
    {42, "cmbxti10.pfb"},  // CMBXTI10
    {43, "cmcsc10.pfb"},  // CMCSC10
    {44, "cmdunh10.pfb"},  // CMDUNH10
    {45, "cmex10.pfb"},  // cmex10
    {46, "cmex7.pfb"},  // cmex7
    {47, "cmex8.pfb"},  // cmex8
    {48, "cmex9.pfb"},  // cmex9
    {49, "cmff10.pfb"},  // CMFF10
    {50, "cmfi10.pfb"},  // CMFI10
    {51, "cmfib8.pfb"},  // CMFIB8
    {52, "cminch.pfb"},  // CMINCH
    {53, "cmitt10.pfb"},  // CMITT10
    {54, "cmmi10.pfb"},  // CMMI10
    {55, "cmmi12.pfb"},  // CMMI12
    {56, "cmmi5.pfb"},  // CMMI5
    {57, "cmmi6.pfb"},  // CMMI6
    {58, "cmmi7.pfb"},  // CMMI7
    {59, "cmmi8.pfb"},  // CMMI8
    {60, "cmmi9.pfb"},  // CMMI9
    {61, "cmmib10.pfb"},  // CMMIB10
    {62, "cmr10.pfb"},  // CMR10
    {63, "cmr12.pfb"},  // CMR12
    {64, "cmr17.pfb"},  // CMR17
    {65, "cmr5.pfb"},  // CMR5
    {66, "cmr6.pfb"},  // CMR6
    {67, "cmr7.pfb"},  // CMR7
    {68, "cmr8.pfb"},  // CMR8
    {69, "cmr9.pfb"},  // CMR9
    {70, "cmsl10.pfb"},  // CMSL10
    {71, "cmsl12.pfb"},  // CMSL12
    {72, "cmsl8.pfb"},  // CMSL8
    {73, "cmsl9.pfb"},  // CMSL9
    {74, "cmsltt10.pfb"},  // CMSLTT10
    {75, "cmss10.pfb"},  // CMSS10
    {76, "cmss12.pfb"},  // CMSS12
    {77, "cmss17.pfb"},  // CMSS17
    {78, "cmss8.pfb"},  // CMSS8
    {79, "cmss9.pfb"},  // CMSS9
    {80, "cmssbx10.pfb"},  // CMSSBX10
    {81, "cmssdc10.pfb"},  // CMSSDC10
    {82, "cmssi10.pfb"},  // CMSSI10
    {83, "cmssi12.pfb"},  // CMSSI12
    {84, "cmssi17.pfb"},  // CMSSI17
    {85, "cmssi8.pfb"},  // CMSSI8
    {86, "cmssi9.pfb"},  // CMSSI9
    {87, "cmssq8.pfb"},  // CMSSQ8
    {88, "cmssqi8.pfb"},  // CMSSQI8
    {89, "cmsy10.pfb"},  // CMSY10
    {90, "cmsy5.pfb"},  // CMSY5
    {91, "cmsy6.pfb"},  // CMSY6
    {92, "cmsy7.pfb"},  // CMSY7
    {93, "cmsy8.pfb"},  // CMSY8
    {94, "cmsy9.pfb"},  // CMSY9
    {95, "cmtcsc10.pfb"},  // CMTCSC10
    {96, "cmtex10.pfb"},  // CMTEX10
    {97, "cmtex8.pfb"},  // CMTEX8
    {98, "cmtex9.pfb"},  // CMTEX9
    {99, "cmti10.pfb"},  // CMTI10
    {100, "cmti12.pfb"},  // CMTI12
    {101, "cmti7.pfb"},  // CMTI7
    {102, "cmti8.pfb"},  // CMTI8
    {103, "cmti9.pfb"},  // CMTI9
    {104, "cmtt10.pfb"},  // CMTT10
    {105, "cmtt12.pfb"},  // CMTT12
    {106, "cmtt8.pfb"},  // CMTT8
    {107, "cmtt9.pfb"},  // CMTT9
    {108, "cmu10.pfb"},  // CMU10
    {109, "cmvtt10.pfb"},  // CMVTT10
    // The DC fonts under their later name: the EC fonts of cm-super.
    {113, "sfbx1000.pfb"},  // dcbx10
    {114, "sfrm1000.pfb"},  // dcr10
    {115, "sfti1000.pfb"},  // dcti10
    {13, "URWBookman-Light.otf", "Bookman Old Style", "Regular"},  // BookmanOldStyle
    {14, "URWBookman-Demi.otf", "Bookman Old Style", "Bold"},  // BookmanOldStyle-Bold
    {15, "URWBookman-DemiItalic.otf", "Bookman Old Style", "Bold Italic"},  // BookmanOldStyle-BoldItalic
    {16, "URWBookman-LightItalic.otf", "Bookman Old Style", "Italic"},  // BookmanOldStyle-Italic
    {17, "Carlito-Regular.ttf", "Calibri", "Regular"},  // Calibri
    {18, "Carlito-Bold.ttf", "Calibri", "Bold"},  // Calibri-Bold
    {19, "Carlito-Italic.ttf", "Calibri", "Italic"},  // Calibri-Italic
    {20, "Carlito-BoldItalic.ttf", "Calibri", "Bold Italic"},  // Calibri-BoldItalic
    {24, "Caladea-BoldItalic.ttf", "Cambria", "Bold Italic"},  // Cambria-BoldItalic
    {25, "Caladea-Bold.ttf", "Cambria", "Bold"},  // Cambria-Bold
    {26, "Caladea-Italic.ttf", "Cambria", "Italic"},  // Cambria-Italic
    {27, "Caladea-Regular.ttf", "Cambria", "Regular"},  // Cambria
    {143, "NimbusSans-Bold.otf", "Helvetica", "Bold"},  // Helvetica-Bold
    {145, "NimbusSans-BoldItalic.otf", "Helvetica", "Bold Oblique"},  // Helvetica-BoldOblique
    {164, "NimbusSans-Italic.otf", "Helvetica", "Oblique"},  // Helvetica-Oblique
    {165, "NimbusSans-Regular.otf", "Helvetica", "Regular"},  // Helvetica
    {167, "P052-Roman.otf", "Palatino Linotype", "Regular"},  // PalatinoLinotype-Roman
    {168, "P052-Bold.otf", "Palatino Linotype", "Bold"},  // PalatinoLinotype-Bold
    {169, "P052-BoldItalic.otf", "Palatino Linotype", "Bold Italic"},  // PalatinoLinotype-BoldItalic
    {170, "P052-Italic.otf", "Palatino Linotype", "Italic"},  // PalatinoLinotype-Italic
    {174, "StandardSymbolsPS.otf", "Symbol", "Regular"},  // SymbolMT
    {181, "LiberationSerif-Regular.ttf", "Times New Roman", "Regular"},  // TimesNewRomanPSMT
    {182, "LiberationSerif-Bold.ttf", "Times New Roman", "Bold"},  // TimesNewRomanPS-BoldMT
    {183, "LiberationSerif-BoldItalic.ttf", "Times New Roman", "Bold Italic"},  // TimesNewRomanPS-BoldItalicMT
    {184, "LiberationSerif-Italic.ttf", "Times New Roman", "Italic"},  // TimesNewRomanPS-ItalicMT
    // Metric-compatible or close free designs, one face of the database each.
    {7, "NimbusSansNarrow-Regular.otf", "Arial Narrow", "Regular"},  // ArialNarrow
    {8, "NimbusSansNarrow-Bold.otf", "Arial Narrow", "Bold"},  // ArialNarrow-Bold
    {9, "NimbusSansNarrow-BoldOblique.otf", "Arial Narrow", "Bold Italic"},  // ArialNarrow-BoldItalic
    {10, "NimbusSansNarrow-Oblique.otf", "Arial Narrow", "Italic"},  // ArialNarrow-Italic
    {110, "ComicNeue-Regular.otf", "Comic Sans MS", "Regular"},  // ComicSansMS
    {111, "ComicNeue-Bold.otf", "Comic Sans MS", "Bold"},  // ComicSansMS-Bold
    {175, "tahoma.ttf", "Tahoma", "Regular"},  // Tahoma
    {176, "tahomabd.ttf", "Tahoma", "Bold"},  // Tahoma-Bold
    {216, "Vera.ttf", "Verdana", "Regular"},  // Verdana
    {217, "VeraBd.ttf", "Verdana", "Bold"},  // Verdana-Bold
    {218, "VeraIt.ttf", "Verdana", "Italic"},  // Verdana-Italic
    {219, "VeraBI.ttf", "Verdana", "Bold Italic"},  // Verdana-BoldItalic
    {220, "webdings.ttf", "Webdings", "Regular"},  // Webdings
    {221, "wingding.ttf", "Wingdings", "Regular"},  // Wingdings-Regular
};
