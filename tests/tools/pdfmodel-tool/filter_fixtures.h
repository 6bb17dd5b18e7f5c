// PDFs whose images use the specialised filters, encoded here with the
// libraries a PDF producer would use (libjpeg, openjpeg, libtiff).
#pragma once

#include <string>
#include <vector>

// Writes into folder: dct-rgb.pdf, dct-cmyk.pdf (Adobe marker, inverted
// CMYK), jpx.pdf, ccitt-g4.pdf and jbig2.pdf, one image each. Returns false
// when an encoder fails.
bool WriteFilterFixtures(const std::string& folder);

// The pictures of the colour fixtures: kFixtureWidth x kFixtureHeight
// pixels of interleaved 8-bit samples (CMYK before Adobe's inversion).
constexpr int kFixtureWidth = 24, kFixtureHeight = 16;
std::vector<unsigned char> FixtureSamples(int components);

// FixtureSamples(3) coded as a baseline JPEG (what /DCTDecode holds).
std::string FixtureJpeg();
