/*
 * Loads PDF function objects into evaluators and runs them on float inputs. FunctionLoader checks
 * the dictionary, reads /Domain and /Range, and has one loader per function type fill a matching
 * subclass; arrays and stitching functions load their parts through the same entry point, one
 * depth further down. Evaluate then clips the inputs to the domain, calls the subclass's
 * EvaluateClipped in double precision, and clips the results to the range. The EvaluateClipped
 * bodies index their tables unchecked, so they depend on the size checks made while loading.
 */
#include "pdfl/resources/pdf_function.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "object_access.h"
#include "pdfl/resources/pdf_object.h"
#include "postscript_calculator.h"

namespace pdfl::resources {

using internal::Get;

namespace {

constexpr int kMaxFunctionDepth = 8;
// Evaluate and SampledFunction keep per-input values in stack arrays of this length, so the
// /Domain check in the loader must refuse anything longer.
constexpr int kMaxInputs = 16;
constexpr int kMaxOutputs = 64;
// Caps grid points times outputs at 67,108,864, which is 512 MiB once each sample is held as a
// double.
constexpr std::size_t kMaxSamples = std::size_t{1} << 26;

// Does not clamp, so an x outside x0..x1 extrapolates. Equal ends return y0 instead of dividing by
// zero, which happens for a domain or a stitched piece of zero width.
double Interpolate(double x, double x0, double x1, double y0, double y1) {
  if (x1 == x0) return y0;
  return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

// Tells an array of numbers from anything else. An empty array succeeds, so callers check the
// length themselves, and a failure part way leaves the numbers read so far in out.
bool ReadNumbers(QPDFObjectHandle array, std::vector<double>* out) {
  out->clear();
  try {
    if (!array.isArray()) return false;
    const int n = array.getArrayNItems();
    for (int i = 0; i < n; ++i) {
      QPDFObjectHandle item = array.getArrayItem(i);
      if (!item.isNumber()) return false;
      out->push_back(item.getNumericValue());
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool Fail(std::string* error, const char* reason) {
  if (error) *error = reason;
  return false;
}

// Type 0: a table of samples over a grid, interpolated between grid points.
class SampledFunction : public PdfFunction {
 public:
  std::vector<int> size_;
  std::vector<double> encode_, decode_;
  std::vector<double> samples_;  // raw sample values, index = grid offset × outputs + j
  double max_sample_ = 1;

 protected:
  bool EvaluateClipped(const double* in, double* out) const override {
    const int m = inputs();
    int base[kMaxInputs];
    double frac[kMaxInputs];
    for (int i = 0; i < m; ++i) {
      double e = Interpolate(in[i], domain_[2 * i], domain_[2 * i + 1], encode_[2 * i], encode_[2 * i + 1]);
      e = std::clamp(e, 0.0, static_cast<double>(size_[i] - 1));
      // The cell starts at most one point before the last, so its upper corner exists. With 4
      // points and e = 3, base is 2 and frac is 1, which puts the full weight on point 3.
      base[i] = std::min(static_cast<int>(std::floor(e)), std::max(size_[i] - 2, 0));
      frac[i] = e - base[i];
    }
    for (int j = 0; j < outputs_; ++j) {
      // Multilinear interpolation over the 2^m corners of the grid cell.
      double value = 0;
      for (int corner = 0; corner < (1 << m); ++corner) {
        // Bit i of corner picks the lower or upper grid point for input i. The weight is the
        // product of the fractions, so the weights of one cell add up to 1.
        double weight = 1;
        std::size_t offset = 0, stride = 1;
        for (int i = 0; i < m; ++i) {
          const bool high = (corner >> i) & 1;
          if (high && size_[i] == 1) {
            weight = 0;
            break;
          }
          weight *= high ? frac[i] : 1 - frac[i];
          // The first input varies fastest. With sizes 2 and 3, point (1, 2) is at 1 + 2 × 2 = 5.
          offset += static_cast<std::size_t>(base[i] + (high ? 1 : 0)) * stride;
          stride *= static_cast<std::size_t>(size_[i]);
        }
        if (weight != 0) value += weight * samples_[offset * outputs_ + j];
      }
      out[j] = Interpolate(value, 0, max_sample_, decode_[2 * j], decode_[2 * j + 1]);
    }
    return true;
  }
};

// Type 2: C0 + x^N × (C1 − C0).
class ExponentialFunction : public PdfFunction {
 public:
  std::vector<double> c0_, c1_;
  double n_ = 1;

 protected:
  bool EvaluateClipped(const double* in, double* out) const override {
    // Large powers overflow a double, as 10^400 does, and then the whole evaluation fails.
    const double p = std::pow(in[0], n_);
    if (!std::isfinite(p)) return false;
    // With C0 0.2, C1 1, N 2 and x 0.5, p is 0.25 and the output is 0.2 + 0.25 × 0.8 = 0.4.
    for (int j = 0; j < outputs_; ++j) out[j] = c0_[j] + p * (c1_[j] - c0_[j]);
    return true;
  }
};

// Type 3: one of k functions chosen by /Bounds, its input mapped by /Encode.
class StitchingFunction : public PdfFunction {
 public:
  std::vector<std::shared_ptr<const PdfFunction>> functions_;
  std::vector<double> bounds_, encode_;

 protected:
  bool EvaluateClipped(const double* in, double* out) const override {
    const double x = in[0];
    const std::size_t k = functions_.size();
    // Counts the bounds at or below x, so an x equal to a bound goes to the piece above it. With
    // domain 0..1, bound 0.5 and /Encode 0 1 1 0, x = 0.75 picks piece 1 and maps 0.5..1 to 1..0,
    // giving t = 0.5.
    std::size_t i = 0;
    while (i < bounds_.size() && x >= bounds_[i]) ++i;
    const double lo = i == 0 ? domain_[0] : bounds_[i - 1];
    const double hi = i == bounds_.size() ? domain_[1] : bounds_[i];
    if (i >= k) i = k - 1;
    const float t = static_cast<float>(Interpolate(x, lo, hi, encode_[2 * i], encode_[2 * i + 1]));
    std::vector<float> sub(static_cast<std::size_t>(outputs_));
    const bool ok = functions_[i]->Evaluate(&t, sub.data());
    for (int j = 0; j < outputs_; ++j) out[j] = sub[j];
    return ok;
  }
};

// Type 4: a compiled PostScript calculator program.
class CalculatorFunction : public PdfFunction {
 public:
  internal::CalculatorProgram program_;

 protected:
  bool EvaluateClipped(const double* in, double* out) const override {
    return program_.Run(in, inputs(), out, outputs_);
  }
};

// Several one-input functions side by side (shadings' function arrays).
class FunctionArray : public PdfFunction {
 public:
  std::vector<std::shared_ptr<const PdfFunction>> functions_;

 protected:
  bool EvaluateClipped(const double* in, double* out) const override {
    std::vector<float> fin(in, in + inputs());
    bool ok = true;
    int at = 0;
    for (const auto& f : functions_) {
      std::vector<float> sub(static_cast<std::size_t>(f->outputs()));
      // The call stands left of && so that each function still fills its part after an earlier
      // failure. One failure makes the result false, and Evaluate then zeroes the outputs of the
      // whole array.
      ok = f->Evaluate(fin.data(), sub.data()) && ok;
      for (float v : sub) out[at++] = v;
    }
    return ok;
  }
};

}  // namespace

class FunctionLoader {
 public:
  static std::shared_ptr<const PdfFunction> Load(QPDFObjectHandle object, int depth, std::string* error) {
    // The top level is depth 0. The cap also ends the recursion when a function refers back to
    // itself.
    if (depth > kMaxFunctionDepth) return Null(error, "functions nested too deep");
    try {
      if (object.isArray()) return LoadArray(object, depth, error);
      if (!object.isDictionary() && !object.isStream()) return Null(error, "not a function");
      QPDFObjectHandle type = Get(object, "/FunctionType");
      if (!type.isInteger()) return Null(error, "no /FunctionType");
      std::vector<double> domain, range;
      if (!ReadNumbers(Get(object, "/Domain"), &domain) || domain.empty() || domain.size() % 2 ||
          domain.size() / 2 > kMaxInputs)
        return Null(error, "bad /Domain");
      // std::clamp in Evaluate is undefined when the lower limit is above the upper one.
      for (std::size_t i = 0; i < domain.size(); i += 2)
        if (domain[i] > domain[i + 1]) return Null(error, "bad /Domain");
      const bool has_range = ReadNumbers(Get(object, "/Range"), &range);
      if (has_range && (range.empty() || range.size() % 2 || range.size() / 2 > kMaxOutputs))
        return Null(error, "bad /Range");
      std::shared_ptr<PdfFunction> f;
      switch (type.getIntValue()) {
        case 0: f = LoadSampled(object, domain, range, has_range, error); break;
        case 2: f = LoadExponential(object, domain, error); break;
        case 3: f = LoadStitching(object, domain, depth, error); break;
        case 4: f = LoadCalculator(object, domain, range, has_range, error); break;
        default: return Null(error, "unknown /FunctionType");
      }
      if (!f) return nullptr;
      f->domain_ = domain;
      if (has_range) {
        // Evaluate reads a range pair for each output, so the two counts must agree: a two-output
        // function with three pairs is refused.
        if (static_cast<int>(range.size() / 2) != f->outputs_ && f->outputs_ != 0) return Null(error, "bad /Range");
        f->range_ = range;
        f->outputs_ = static_cast<int>(range.size() / 2);
      }
      if (f->outputs_ <= 0 || f->outputs_ > kMaxOutputs) return Null(error, "no outputs");
      return f;
    } catch (const std::exception&) {
      return Null(error, "unreadable function");
    }
  }

 private:
  static std::shared_ptr<PdfFunction> Null(std::string* error, const char* reason) {
    Fail(error, reason);
    return nullptr;
  }

  static std::shared_ptr<const PdfFunction> LoadArray(QPDFObjectHandle array, int depth, std::string* error) {
    auto f = std::make_shared<FunctionArray>();
    const int n = array.getArrayNItems();
    for (int i = 0; i < n; ++i) {
      auto sub = Load(array.getArrayItem(i), depth + 1, error);
      if (!sub) return nullptr;
      // FunctionArray passes one input vector to each element, so the input counts must match.
      if (!f->functions_.empty() && sub->inputs() != f->functions_[0]->inputs())
        return Null(error, "functions differ in inputs");
      f->outputs_ += sub->outputs();
      f->functions_.push_back(sub);
    }
    if (f->functions_.empty() || f->outputs_ > kMaxOutputs) return Null(error, "empty function array");
    f->domain_ = f->functions_[0]->domain_;
    return f;
  }

  static std::shared_ptr<PdfFunction> LoadSampled(QPDFObjectHandle object, const std::vector<double>& domain,
                                                  const std::vector<double>& range, bool has_range,
                                                  std::string* error) {
    if (!object.isStream()) return Null(error, "a sampled function must be a stream");
    if (!has_range) return Null(error, "a sampled function needs /Range");
    auto f = std::make_shared<SampledFunction>();
    const std::size_t m = domain.size() / 2, n = range.size() / 2;
    std::vector<double> size;
    if (!ReadNumbers(Get(object, "/Size"), &size) || size.size() != m) return Null(error, "bad /Size");
    std::size_t points = 1;
    for (double s : size) {
      if (s < 1 || s > 65536 || s != std::floor(s)) return Null(error, "bad /Size");
      f->size_.push_back(static_cast<int>(s));
      points *= static_cast<std::size_t>(s);
      // Testing after each dimension keeps the product from overflowing: it was at most 2^26
      // before, and one more size multiplies it by at most 65536, giving 2^42.
      if (points * n > kMaxSamples) return Null(error, "too many samples");
    }
    const double bits = internal::NumberOr(Get(object, "/BitsPerSample"), 0);
    const int b = static_cast<int>(bits);
    if (b != bits || !(b == 1 || b == 2 || b == 4 || b == 8 || b == 12 || b == 16 || b == 24 || b == 32))
      return Null(error, "bad /BitsPerSample");
    // The largest raw value: 8 bits give 255 and 32 bits give 4294967295, both exact in a double.
    f->max_sample_ = std::ldexp(1.0, b) - 1;
    if (!ReadNumbers(Get(object, "/Encode"), &f->encode_)) {
      // ReadNumbers may have left part of a malformed array behind. The default then spreads each
      // domain over its full grid, 0 to 4 for five points.
      f->encode_.clear();
      for (int s : f->size_) f->encode_.insert(f->encode_.end(), {0.0, static_cast<double>(s - 1)});
    }
    if (f->encode_.size() != 2 * m) return Null(error, "bad /Encode");
    if (!ReadNumbers(Get(object, "/Decode"), &f->decode_)) f->decode_ = range;
    if (f->decode_.size() != 2 * n) return Null(error, "bad /Decode");

    std::string data;
    if (!internal::DecodedStream(object, &data)) return Null(error, "unreadable samples");
    // Samples are packed big-endian bit strings; a short stream reads as zeros.
    const std::size_t count = points * n;
    f->samples_.resize(count);
    std::size_t bit = 0;
    // Samples follow one another without padding: at 12 bits the bytes AB CD EF hold the samples
    // ABC and DEF, the second starting in the middle of a byte.
    for (std::size_t i = 0; i < count; ++i, bit += static_cast<std::size_t>(b)) {
      std::uint64_t v = 0;
      for (int k = 0; k < b; ++k) {
        const std::size_t at = bit + static_cast<std::size_t>(k);
        const std::size_t byte = at / 8;
        const unsigned bitv = byte < data.size() ? (static_cast<unsigned char>(data[byte]) >> (7 - at % 8)) & 1 : 0;
        v = (v << 1) | bitv;
      }
      f->samples_[i] = static_cast<double>(v);
    }
    f->outputs_ = static_cast<int>(n);
    return f;
  }

  static std::shared_ptr<PdfFunction> LoadExponential(QPDFObjectHandle object, const std::vector<double>& domain,
                                                      std::string* error) {
    if (domain.size() != 2) return Null(error, "an exponential function takes one input");
    auto f = std::make_shared<ExponentialFunction>();
    QPDFObjectHandle n = Get(object, "/N");
    if (!n.isNumber()) return Null(error, "bad /N");
    f->n_ = n.getNumericValue();
    const bool has_c0 = ReadNumbers(Get(object, "/C0"), &f->c0_);
    const bool has_c1 = ReadNumbers(Get(object, "/C1"), &f->c1_);
    // ReadNumbers fails for an absent array as well as a bad one; only the absent one may fall
    // back to a default.
    if (!has_c0 && !Get(object, "/C0").isNull()) return Null(error, "bad /C0");
    if (!has_c1 && !Get(object, "/C1").isNull()) return Null(error, "bad /C1");
    // A missing array takes its length from the other one. This order matters when both are
    // missing: C0 becomes one 0, and C1 then copies that length with a 1.
    if (!has_c0) f->c0_.assign(has_c1 ? f->c1_.size() : 1, 0.0);
    if (!has_c1) f->c1_.assign(f->c0_.size(), 1.0);
    if (f->c0_.size() != f->c1_.size() || f->c0_.empty()) return Null(error, "/C0 and /C1 differ in length");
    // Non-integer exponents need non-negative inputs; 1/0 needs a positive one.
    if ((f->n_ != std::floor(f->n_) && domain[0] < 0) || (f->n_ < 0 && domain[0] <= 0 && domain[1] >= 0))
      return Null(error, "/Domain outside the exponent's range");
    f->outputs_ = static_cast<int>(f->c0_.size());
    return f;
  }

  static std::shared_ptr<PdfFunction> LoadStitching(QPDFObjectHandle object, const std::vector<double>& domain,
                                                    int depth, std::string* error) {
    if (domain.size() != 2) return Null(error, "a stitching function takes one input");
    auto f = std::make_shared<StitchingFunction>();
    QPDFObjectHandle functions = Get(object, "/Functions");
    if (!functions.isArray() || functions.getArrayNItems() == 0) return Null(error, "bad /Functions");
    const int k = functions.getArrayNItems();
    for (int i = 0; i < k; ++i) {
      auto sub = Load(functions.getArrayItem(i), depth + 1, error);
      if (!sub) return nullptr;
      if (sub->inputs() != 1 || (i > 0 && sub->outputs() != f->functions_[0]->outputs()))
        return Null(error, "stitched functions differ");
      f->functions_.push_back(sub);
    }
    if (!ReadNumbers(Get(object, "/Bounds"), &f->bounds_) || f->bounds_.size() != static_cast<std::size_t>(k - 1))
      return Null(error, "bad /Bounds");
    if (!ReadNumbers(Get(object, "/Encode"), &f->encode_) || f->encode_.size() != static_cast<std::size_t>(2 * k))
      return Null(error, "bad /Encode");
    // Bounds may repeat but not fall. With two bounds at 0.5 the middle piece is empty and is
    // never chosen, since x = 0.5 passes both.
    double previous = domain[0];
    for (double b : f->bounds_) {
      if (b < previous || b > domain[1]) return Null(error, "bad /Bounds");
      previous = b;
    }
    f->outputs_ = f->functions_[0]->outputs();
    return f;
  }

  static std::shared_ptr<PdfFunction> LoadCalculator(QPDFObjectHandle object, const std::vector<double>&,
                                                     const std::vector<double>& range, bool has_range,
                                                     std::string* error) {
    if (!object.isStream()) return Null(error, "a calculator function must be a stream");
    if (!has_range) return Null(error, "a calculator function needs /Range");
    auto f = std::make_shared<CalculatorFunction>();
    std::string code;
    if (!internal::DecodedStream(object, &code)) return Null(error, "unreadable program");
    std::string reason;
    if (!f->program_.Compile(code, &reason)) {
      if (error) *error = reason;
      return nullptr;
    }
    f->outputs_ = static_cast<int>(range.size() / 2);
    return f;
  }
};

std::shared_ptr<const PdfFunction> PdfFunction::Load(const PdfObject& object, std::string* error) {
  return FunctionLoader::Load(object.handle, 0, error);
}

bool PdfFunction::Evaluate(const float* in, float* out) const {
  const int m = inputs();
  double clipped[kMaxInputs];
  for (int i = 0; i < m; ++i) {
    // std::clamp passes NaN through, and a NaN could not be turned into a grid index, so it is
    // replaced by the lower domain limit.
    double x = std::isnan(in[i]) ? domain_[2 * i] : static_cast<double>(in[i]);
    clipped[i] = std::clamp(x, domain_[2 * i], domain_[2 * i + 1]);
  }
  std::vector<double> result(static_cast<std::size_t>(outputs_), 0.0);
  const bool ok = EvaluateClipped(clipped, result.data());
  for (int j = 0; j < outputs_; ++j) {
    // A single infinite or NaN result becomes 0 and is still clamped, so with range 0.2..1 it ends
    // as 0.2. A failed evaluation gives plain zeros, whatever the range.
    double v = ok && std::isfinite(result[j]) ? result[j] : 0.0;
    if (!range_.empty()) v = std::clamp(v, range_[2 * j], range_[2 * j + 1]);
    out[j] = ok ? static_cast<float>(v) : 0.0f;
  }
  return ok;
}

bool PdfFunction::Evaluate(const std::vector<float>& in, std::vector<float>* out) const {
  // Resizes and zeroes the output before the length check, so a caller finds zeros there even on
  // failure. Extra inputs are ignored.
  out->assign(static_cast<std::size_t>(outputs_), 0.0f);
  if (in.size() < static_cast<std::size_t>(inputs())) return false;
  return Evaluate(in.data(), out->data());
}

}  // namespace pdfl::resources
