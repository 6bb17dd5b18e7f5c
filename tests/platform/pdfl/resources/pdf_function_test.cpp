/*
 * Checks PDF functions of the calculator, sampled, exponential and stitching types, and arrays of
 * them. Each test loads a function from a dictionary or stream and evaluates it through Run. The
 * two stages fail differently: Load gives null for a malformed definition, while a calculator
 * program that breaks during evaluation returns false and leaves zeros as output. Inputs are
 * clipped to /Domain and outputs to /Range, so the tests choose wide ranges unless clipping is
 * what they check.
 */
#include "pdfl/resources/pdf_function.h"

#include <gtest/gtest.h>

#include "font_fixtures.h"

namespace pdfl::resources {
namespace {

class PdfFunctionTest : public ::testing::Test {
 protected:
  // Wraps a program in a type 4 stream. The result is null when the program does not compile, so
  // callers test it before use.
  std::shared_ptr<const PdfFunction> Calculator(const std::string& program, const std::string& domain,
                                                const std::string& range) {
    return PdfFunction::Load(f.Stream(program, "<< /FunctionType 4 /Domain " + domain + " /Range " + range + " >>"));
  }
  // Returns the output even when Evaluate fails, so a test can look at the zeros as well; ok may
  // be left out where success is not in question.
  std::vector<float> Run(const PdfFunction& fn, std::vector<float> in, bool* ok = nullptr) {
    std::vector<float> out;
    const bool result = fn.Evaluate(in, &out);
    if (ok) *ok = result;
    return out;
  }
  test::FontFixtures f;
};

TEST_F(PdfFunctionTest, CalculatorPrograms) {
  struct Case {
    const char* program;
    std::vector<float> in;
    std::vector<float> out;
  };
  // Traces for the less obvious rows: "2 copy add 3 1 roll pop" goes from a b to a b a b, then a b
  // a+b, then a+b a b, and ends as a+b a. Division truncates toward zero, so -7 idiv 2 is -3 and
  // the remainder is -1. Angles are in degrees from 0 to 360, making -1 0 atan 270, and halves
  // round upward, so -2.5 becomes -2.
  const Case cases[] = {
      {"{ dup mul }", {0.5f}, {0.25f}},
      {"{ exch sub }", {0.25f, 1.0f}, {0.75f}},
      {"{ 2 copy add 3 1 roll pop }", {0.25f, 0.5f}, {0.75f, 0.25f}},
      {"{ 3 1 roll }", {0.1f, 0.2f, 0.3f}, {0.3f, 0.1f, 0.2f}},
      {"{ 3 -1 roll }", {0.1f, 0.2f, 0.3f}, {0.2f, 0.3f, 0.1f}},
      {"{ 1 index }", {0.1f, 0.2f}, {0.1f, 0.2f, 0.1f}},
      {"{ 0.5 gt { 1 } { 0 } ifelse }", {0.7f}, {1.0f}},
      {"{ 0.5 gt { 1 } { 0 } ifelse }", {0.3f}, {0.0f}},
      {"{ dup 0.5 lt { pop 0.125 } if }", {0.25f}, {0.125f}},
      {"{ dup 0.5 lt { pop 0.125 } if }", {0.75f}, {0.75f}},
      {"{ pop 7 2 idiv 7 2 mod 1 4 bitshift 12 10 xor }", {0}, {3, 1, 16, 6}},
      {"{ pop -7 2 idiv -7 2 mod 16 -2 bitshift 5 not }", {0}, {-3, -1, 4, -6}},
      {"{ pop 1 0 atan 0 1 atan -1 0 atan }", {0}, {90, 0, 270}},
      {"{ pop 2.6 cvi 2.5 round -2.5 round 2.5 truncate }", {0}, {2, 3, -2, 2}},
      {"{ pop true false and 1 2 eq or { 1 } { 2 } ifelse }", {0}, {2}},
      {"{ 360 mul sin }", {0.25f}, {1}},
      {"{ 10 mul }", {0.5f}, {2}},  // clipped to the range's 2
  };
  for (const Case& c : cases) {
    std::string domain = "[", range = "[";
    // One pair is written per input and per output, because the number of pairs sets how many
    // values the function takes and returns. The range of 400 leaves room for the 270 of atan.
    for (std::size_t i = 0; i < c.in.size(); ++i) domain += " -10 10";
    for (std::size_t i = 0; i < c.out.size(); ++i) range += " -400 400";
    // Matches the clipping row by its program text, so the two must be changed together. The
    // closing bracket is added below.
    if (std::string(c.program) == "{ 10 mul }") range = "[ 0 2";
    auto fn = Calculator(c.program, domain + "]", range + "]");
    ASSERT_TRUE(fn) << c.program;
    bool ok = false;
    const auto out = Run(*fn, c.in, &ok);
    EXPECT_TRUE(ok) << c.program;
    ASSERT_EQ(out.size(), c.out.size()) << c.program;
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.out[i], 1e-5) << c.program << " #" << i;
  }
}

TEST_F(PdfFunctionTest, CalculatorErrors) {
  // Programs that do not compile.
  for (const char* program : {"dup mul", "{ dup mul", "{ frobnicate }", "{ { 1 } }", "{ 1 } 2", "{ { 1 } { 2 } if }"})
    EXPECT_FALSE(Calculator(program, "[0 1]", "[0 1]")) << program;
  // Programs that fail at run time give false and zeros.
  for (const char* program : {"{ pop pop }", "{ 0 div }", "{ 1 0 idiv }", "{ true add }", "{ -1 sqrt }",
                              "{ 200 { dup } repeat }", "{ 0 1 100 { dup } ifelse }", "{ 1.5 copy }",
                              "{ 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 "
                              "31 32 33 34 35 36 37 38 39 40 41 42 43 44 45 46 47 48 49 50 51 52 53 54 55 56 57 58 59 "
                              "60 61 62 63 64 65 66 67 68 69 70 71 72 73 74 75 76 77 78 79 80 81 82 83 84 85 86 87 88 "
                              "89 90 91 92 93 94 95 96 97 98 99 100 }"}) {
    // The last program pushes 101 numbers on top of the input and has to fail on stack depth. For
    // the others the cause is an empty stack, a division by zero, a wrong operand type or a
    // misused operator.
    auto fn = Calculator(program, "[0 1]", "[0 1]");
    if (!fn) continue;  // refused at compile time is fine too
    // Starts as true so that the false expected below has to come from Evaluate.
    bool ok = true;
    const auto out = Run(*fn, {0.5f}, &ok);
    EXPECT_FALSE(ok) << program;
    EXPECT_EQ(out, std::vector<float>{0.0f}) << program;
  }
}

// Covers grid interpolation for 8-, 16- and 4-bit samples. The definitions refused at the end lack
// /Range, use 7 bits per sample, have an empty or enormous grid, or give two sizes for one input.
TEST_F(PdfFunctionTest, SampledInterpolation) {
  // One input, two outputs, 8-bit samples: (0,255) (255,0) (51,51).
  auto one = PdfFunction::Load(f.Stream(std::string("\x00\xff\xff\x00\x33\x33", 6),
                                        "<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1] /Size [3] /BitsPerSample 8 >>"));
  ASSERT_TRUE(one);
  struct Case {
    float in;
    float a, b;
  };
  // Three samples span the domain, so an input x falls at grid position 2x. For 0.75 that is 1.5,
  // halfway between (1, 0) and (0.2, 0.2), giving 0.6 and 0.1. Inputs -5 and 7 are clipped to the
  // two ends.
  for (const Case& c : {Case{0, 0, 1}, Case{0.25f, 0.5f, 0.5f}, Case{0.5f, 1, 0}, Case{0.75f, 0.6f, 0.1f},
                        Case{1, 0.2f, 0.2f}, Case{-5, 0, 1}, Case{7, 0.2f, 0.2f}}) {
    const auto out = Run(*one, {c.in});
    EXPECT_NEAR(out[0], c.a, 1e-5) << c.in;
    EXPECT_NEAR(out[1], c.b, 1e-5) << c.in;
  }
  // Two inputs, 2x2 grid of 16-bit samples, with /Decode: bilinear in the middle.
  auto two = PdfFunction::Load(f.Stream(std::string("\x00\x00\xff\xff\x00\x00\xff\xff", 8),
                                        "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 10] /Decode [0 10] /Size [2 2] "
                                        "/BitsPerSample 16 >>"));
  ASSERT_TRUE(two);
  // The first input varies fastest in the sample data, so the samples 0, max, 0, max make the
  // result ten times the first input whatever the second is. With the order swapped, (1, 0.9)
  // would give 9 instead of 10.
  EXPECT_NEAR(Run(*two, {0.5f, 0.5f})[0], 5, 1e-4);
  EXPECT_NEAR(Run(*two, {1, 0.9f})[0], 10, 1e-4);
  EXPECT_NEAR(Run(*two, {0.25f, 0})[0], 2.5, 1e-4);
  // 4-bit samples and a stream shorter than the grid (missing samples read 0).
  auto nibbles = PdfFunction::Load(
      f.Stream("\xF0", "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [3] /BitsPerSample 4 >>"));
  ASSERT_TRUE(nibbles);
  // The single byte F0 holds the samples 15 and 0, and the third sample is the missing one.
  EXPECT_NEAR(Run(*nibbles, {0})[0], 1, 1e-6);
  EXPECT_NEAR(Run(*nibbles, {1})[0], 0, 1e-6);
  // Malformed sampled functions.
  for (const char* dict : {"<< /FunctionType 0 /Domain [0 1] /Size [2] /BitsPerSample 8 >>",
                           "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 7 >>",
                           "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [0] /BitsPerSample 8 >>",
                           "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [65536 65536] /BitsPerSample 8 >>",
                           "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8 >>"})
    EXPECT_FALSE(PdfFunction::Load(f.Stream("", dict))) << dict;
}

TEST_F(PdfFunctionTest, ExponentialAndStitching) {
  // Without /C0 and /C1 the function runs from 0 to 1 and has one output, so 0.5 gives 0.5
  // squared.
  auto exp = PdfFunction::Load(f.Dict("<< /FunctionType 2 /Domain [0 1] /N 2 >>"));
  ASSERT_TRUE(exp);
  EXPECT_EQ(exp->outputs(), 1);
  EXPECT_NEAR(Run(*exp, {0.5f})[0], 0.25, 1e-6);
  auto ranged = PdfFunction::Load(f.Dict("<< /FunctionType 2 /Domain [0 1] /N 1 /C0 [0 1] /C1 [1 0] /Range [0 0.5 0 1] >>"));
  ASSERT_TRUE(ranged);
  // The unclipped results are 0.8 and 0.2; the first is cut to its range's upper end of 0.5.
  const auto clipped = Run(*ranged, {0.8f});
  EXPECT_FLOAT_EQ(clipped[0], 0.5f);
  EXPECT_NEAR(clipped[1], 0.2f, 1e-6);
  // Refused in turn: an /N that is no number, /C0 and /C1 of unequal length, a fractional power
  // over negative inputs, a reversed domain, an unknown type and a missing type.
  for (const char* dict : {"<< /FunctionType 2 /Domain [0 1] /N /x >>", "<< /FunctionType 2 /Domain [0 1] /N 1 /C0 [0 1] /C1 [1] >>",
                           "<< /FunctionType 2 /Domain [-1 1] /N 0.5 >>", "<< /FunctionType 2 /Domain [1 0] /N 1 >>",
                           "<< /FunctionType 7 /Domain [0 1] >>", "<< /Domain [0 1] /N 1 >>"})
    EXPECT_FALSE(PdfFunction::Load(f.Dict(dict))) << dict;

  // The first part returns x and the second 1 - x, so a result shows which part was used.
  const std::string parts = "/Functions [<< /FunctionType 2 /Domain [0 1] /N 1 >> << /FunctionType 2 /Domain [0 1] /N 1 "
                            "/C0 [1] /C1 [0] >>] ";
  auto stitch = PdfFunction::Load(f.Dict("<< /FunctionType 3 /Domain [0 2] " + parts + "/Bounds [1] /Encode [0 1 0 1] >>"));
  ASSERT_TRUE(stitch);
  struct Case {
    float in, out;
  };
  // Input 1.5 lies in the second interval, from 1 to 2, and is encoded as 0.5, giving 1 - 0.5.
  // Input 3 is clipped to 2 first.
  for (const Case& c : {Case{0, 0}, Case{0.5f, 0.5f}, Case{1, 1}, Case{1.5f, 0.5f}, Case{2, 0}, Case{3, 0}})
    EXPECT_NEAR(Run(*stitch, {c.in})[0], c.out, 1e-6) << c.in;
  // A last bound equal to the domain's end leaves an empty last interval:
  // its input maps to that interval's Encode start, never to a 0/0 value.
  auto edge = PdfFunction::Load(f.Dict("<< /FunctionType 3 /Domain [0 1] " + parts + "/Bounds [1] /Encode [0 1 0.25 1] >>"));
  ASSERT_TRUE(edge);
  // The second part gets the encoded value 0.25 and returns 1 - 0.25 = 0.75.
  EXPECT_NEAR(Run(*edge, {1})[0], 0.75, 1e-6);
  EXPECT_NEAR(Run(*edge, {0.5f})[0], 0.5, 1e-6);
  // Two parts need exactly one bound and two /Encode pairs, and the bound must lie within the
  // domain; these three definitions each break one of those rules.
  EXPECT_FALSE(PdfFunction::Load(f.Dict("<< /FunctionType 3 /Domain [0 2] " + parts + "/Bounds [] /Encode [0 1 0 1] >>")));
  EXPECT_FALSE(PdfFunction::Load(f.Dict("<< /FunctionType 3 /Domain [0 2] " + parts + "/Bounds [1] /Encode [0 1] >>")));
  EXPECT_FALSE(PdfFunction::Load(f.Dict("<< /FunctionType 3 /Domain [0 2] " + parts + "/Bounds [3] /Encode [0 1 0 1] >>")));

  // An array of functions side by side.
  auto array = PdfFunction::Load(f.Dict("[<< /FunctionType 2 /Domain [0 1] /N 1 >> << /FunctionType 2 /Domain [0 1] /N 2 >>]"));
  ASSERT_TRUE(array);
  EXPECT_EQ(Run(*array, {0.5f}), (std::vector<float>{0.5f, 0.25f}));
}

TEST_F(PdfFunctionTest, SelfReferenceDoesNotRecurseForever) {
  // The dictionary must be an indirect object so that its own /Functions array can refer back to
  // it. Empty /Bounds and one /Encode pair are right for a single part, which leaves the cycle as
  // the reason for refusal.
  QPDFObjectHandle fn = f.pdf().makeIndirectObject(f.Dict("<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] >>"));
  fn.replaceKey("/Functions", QPDFObjectHandle::newArray({fn}));
  EXPECT_FALSE(PdfFunction::Load(fn));
}

}  // namespace
}  // namespace pdfl::resources
