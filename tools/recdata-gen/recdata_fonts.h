// The database's fonts by id, and the free fonts that stand in for those
// that this build can render (metric-compatible or close designs packaged by
// Debian); the other ids get no records.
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

struct SourceFont {
  int id;
  const char* file;
};

inline const SourceFont kSourceFonts[] = {
    {3, "LiberationSans-Regular.ttf"},  // ArialMT
    {4, "LiberationSans-Bold.ttf"},  // Arial-BoldMT
    {5, "LiberationSans-BoldItalic.ttf"},  // Arial-BoldItalicMT
    {6, "LiberationSans-Italic.ttf"},  // Arial-ItalicMT
    {13, "URWBookman-Light.otf"},  // BookmanOldStyle
    {14, "URWBookman-Demi.otf"},  // BookmanOldStyle-Bold
    {15, "URWBookman-DemiItalic.otf"},  // BookmanOldStyle-BoldItalic
    {16, "URWBookman-LightItalic.otf"},  // BookmanOldStyle-Italic
    {17, "Carlito-Regular.ttf"},  // Calibri
    {18, "Carlito-Bold.ttf"},  // Calibri-Bold
    {19, "Carlito-Italic.ttf"},  // Calibri-Italic
    {20, "Carlito-BoldItalic.ttf"},  // Calibri-BoldItalic
    {24, "Caladea-BoldItalic.ttf"},  // Cambria-BoldItalic
    {25, "Caladea-Bold.ttf"},  // Cambria-Bold
    {26, "Caladea-Italic.ttf"},  // Cambria-Italic
    {27, "Caladea-Regular.ttf"},  // Cambria
    {143, "NimbusSans-Bold.otf"},  // Helvetica-Bold
    {145, "NimbusSans-BoldItalic.otf"},  // Helvetica-BoldOblique
    {164, "NimbusSans-Italic.otf"},  // Helvetica-Oblique
    {165, "NimbusSans-Regular.otf"},  // Helvetica
    {167, "P052-Roman.otf"},  // PalatinoLinotype-Roman
    {168, "P052-Bold.otf"},  // PalatinoLinotype-Bold
    {169, "P052-BoldItalic.otf"},  // PalatinoLinotype-BoldItalic
    {170, "P052-Italic.otf"},  // PalatinoLinotype-Italic
    {174, "StandardSymbolsPS.otf"},  // SymbolMT
    {181, "LiberationSerif-Regular.ttf"},  // TimesNewRomanPSMT
    {182, "LiberationSerif-Bold.ttf"},  // TimesNewRomanPS-BoldMT
    {183, "LiberationSerif-BoldItalic.ttf"},  // TimesNewRomanPS-BoldItalicMT
    {184, "LiberationSerif-Italic.ttf"},  // TimesNewRomanPS-ItalicMT
};
