// The PostScript calculator language of type 4 functions: parsed once into
// a flat program with jumps for if/ifelse, run on a bounded stack.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdfl::resources::internal {

class CalculatorProgram {
 public:
  // False with a reason for text that is not one brace-enclosed program of
  // known operators.
  bool Compile(std::string_view text, std::string* error);

  // Pushes the inputs, runs, and pops `outputs` numbers (the last output on
  // top). False on a stack underflow or overflow, a type error, or a result
  // that leaves too few numbers.
  bool Run(const double* in, int inputs, double* out, int outputs) const;

  enum class Op : std::uint8_t {
    Push, Jump, JumpIfFalse,
    Abs, Add, Atan, Ceiling, Cos, Cvi, Cvr, Div, Exp, Floor, Idiv, Ln, Log, Mod, Mul, Neg, Round, Sin, Sqrt,
    Sub, Truncate,
    And, Bitshift, Eq, False, Ge, Gt, Le, Lt, Ne, Not, Or, True, Xor,
    Copy, Dup, Exch, Index, Pop, Roll,
  };
  struct Value {
    enum Kind : std::uint8_t { Real, Int, Bool } kind = Real;
    double number = 0;
  };
  struct Instruction {
    Op op;
    Value value;         // Push
    std::size_t target;  // Jump, JumpIfFalse
  };

 private:
  std::vector<Instruction> code_;
};

}  // namespace pdfl::resources::internal
