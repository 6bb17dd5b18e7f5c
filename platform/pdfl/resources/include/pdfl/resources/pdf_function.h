// PDF functions (PDF 1.7 section 7.10): sampled (type 0), exponential (2),
// stitching (3) and PostScript calculator (4), compiled once and evaluated
// many times.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace pdfl::resources {

struct PdfObject;

class PdfFunction {
 public:
  virtual ~PdfFunction() = default;

  // Compiles a function dictionary or stream. An array of functions (as
  // shadings allow) becomes one function whose outputs are theirs in order;
  // they must share one input count. Null with a reason in `error` when the
  // object is malformed. Nesting is limited so that cycles cannot recurse.
  static std::shared_ptr<const PdfFunction> Load(const PdfObject& object, std::string* error = nullptr);

  int inputs() const { return static_cast<int>(domain_.size() / 2); }
  int outputs() const { return outputs_; }

  // Inputs are clipped to /Domain, outputs to /Range when present. `in`
  // holds inputs() values, `out` room for outputs(). False when the
  // evaluation fails (a type 4 stack error); `out` then holds zeros.
  bool Evaluate(const float* in, float* out) const;
  bool Evaluate(const std::vector<float>& in, std::vector<float>* out) const;

 protected:
  virtual bool EvaluateClipped(const double* in, double* out) const = 0;

  std::vector<double> domain_;  // 2 per input
  std::vector<double> range_;   // 2 per output; may be empty (types 2, 3)
  int outputs_ = 0;

  friend class FunctionLoader;
};

}  // namespace pdfl::resources
