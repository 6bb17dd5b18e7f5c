/*
 * Compiles a calculator program to a flat instruction list and interprets it. Compile hands the
 * text to Parser, which pulls tokens from PsTokenizer and appends instructions, turning each block
 * into conditional jumps whose targets are patched once the block's end is known. Run walks that
 * list with a stack of tagged values: operators check the count and kind of their operands, and
 * the first violation ends the run with false. Integers and reals share the same double field and
 * are told apart by the kind alone.
 */
#include "postscript_calculator.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "postscript_tokens.h"

namespace pdfl::resources::internal {

namespace {

// Run refuses to start an instruction with this many values on the stack, so a program may end
// with 100 but may not continue from there.
constexpr std::size_t kStackLimit = 100;
constexpr double kPi = 3.14159265358979323846;
// Block calls itself for nested braces, so this also bounds the call stack.
constexpr int kMaxNesting = 64;

using Op = CalculatorProgram::Op;
using Value = CalculatorProgram::Value;

// Holds no if or ifelse: they are valid only directly after a block, where Block looks for them.
// Elsewhere they fail as unknown operators.
const std::map<std::string_view, Op>& Operators() {
  static const std::map<std::string_view, Op> ops = {
      {"abs", Op::Abs}, {"add", Op::Add}, {"atan", Op::Atan}, {"ceiling", Op::Ceiling}, {"cos", Op::Cos},
      {"cvi", Op::Cvi}, {"cvr", Op::Cvr}, {"div", Op::Div}, {"exp", Op::Exp}, {"floor", Op::Floor},
      {"idiv", Op::Idiv}, {"ln", Op::Ln}, {"log", Op::Log}, {"mod", Op::Mod}, {"mul", Op::Mul},
      {"neg", Op::Neg}, {"round", Op::Round}, {"sin", Op::Sin}, {"sqrt", Op::Sqrt}, {"sub", Op::Sub},
      {"truncate", Op::Truncate}, {"and", Op::And}, {"bitshift", Op::Bitshift}, {"eq", Op::Eq},
      {"false", Op::False}, {"ge", Op::Ge}, {"gt", Op::Gt}, {"le", Op::Le}, {"lt", Op::Lt}, {"ne", Op::Ne},
      {"not", Op::Not}, {"or", Op::Or}, {"true", Op::True}, {"xor", Op::Xor}, {"copy", Op::Copy},
      {"dup", Op::Dup}, {"exch", Op::Exch}, {"index", Op::Index}, {"pop", Op::Pop}, {"roll", Op::Roll},
  };
  return ops;
}

class Parser {
 public:
  Parser(std::string_view text, std::vector<CalculatorProgram::Instruction>* code)
      : tokens_(text, PsSyntax::Calculator), code_(code) {}

  bool Program(std::string* error) {
    if (tokens_.Next().kind != Kind::ProcOpen) return Fail(error, "a calculator program starts with {");
    if (!Block(0, error)) return false;
    if (tokens_.Next().kind != Kind::End) return Fail(error, "text after the program");
    return true;
  }

 private:
  using Kind = PsToken::Kind;

  static bool Fail(std::string* error, const char* reason) {
    *error = reason;
    return false;
  }

  static bool IsOperator(const PsToken& token, std::string_view name) {
    return token.kind == Kind::Regular && token.text == name;
  }

  // Reads up to the closing brace of the current block.
  bool Block(int depth, std::string* error) {
    if (depth > kMaxNesting) return Fail(error, "blocks nested too deep");
    for (;;) {
      const PsToken token = tokens_.Next();
      if (token.kind == Kind::End) return Fail(error, "missing }");
      if (token.kind == Kind::ProcClose) return true;
      if (token.kind == Kind::ProcOpen) {
        // `{ a } if` or `{ a } { b } ifelse`.
        const std::size_t branch = code_->size();
        code_->push_back({Op::JumpIfFalse, {}, 0});
        if (!Block(depth + 1, error)) return false;
        const PsToken after = tokens_.Next();
        if (IsOperator(after, "if")) {
          (*code_)[branch].target = code_->size();
        } else if (after.kind == Kind::ProcOpen) {
          const std::size_t skip = code_->size();
          code_->push_back({Op::Jump, {}, 0});
          (*code_)[branch].target = code_->size();
          if (!Block(depth + 1, error)) return false;
          if (!IsOperator(tokens_.Next(), "ifelse")) return Fail(error, "two blocks without ifelse");
          (*code_)[skip].target = code_->size();
        } else {
          return Fail(error, "a block without if or ifelse");
        }
        continue;
      }
      // The calculator syntax leaves nothing but Regular tokens here.
      const auto op = Operators().find(token.text);
      if (op != Operators().end()) {
        code_->push_back({op->second, {}, 0});
        continue;
      }
      PsNumber number;
      if (!ReadPsNumber(token.text, &number)) return Fail(error, "unknown operator in calculator program");
      Value value;
      value.kind = number.integer ? Value::Int : Value::Real;
      value.number = number.value;
      code_->push_back({Op::Push, value, 0});
    }
  }

  PsTokenizer tokens_;
  std::vector<CalculatorProgram::Instruction>* code_;
};

Value Real(double v) { return {Value::Real, v}; }
Value Int(double v) { return {Value::Int, v}; }
Value Bool(bool v) { return {Value::Bool, v ? 1.0 : 0.0}; }

// Integer results that leave the 32-bit range become reals, as in PostScript.
Value IntOrReal(double v) { return std::fabs(v) < 2147483648.0 ? Int(v) : Real(v); }

}  // namespace

bool CalculatorProgram::Compile(std::string_view text, std::string* error) {
  code_.clear();
  Parser parser(text, &code_);
  std::string reason;
  if (!parser.Program(&reason)) {
    code_.clear();
    if (error) *error = reason;
    return false;
  }
  return true;
}

bool CalculatorProgram::Run(const double* in, int inputs, double* out, int outputs) const {
  std::vector<Value> stack;
  // The stack stays within the reserved size: the limit test lets a one-value push reach at most
  // 100, and copy checks its own total.
  stack.reserve(kStackLimit);
  for (int i = 0; i < inputs; ++i) stack.push_back(Real(in[i]));

  auto need = [&](std::size_t n) { return stack.size() >= n; };
  auto numeric = [](const Value& v) { return v.kind != Value::Bool; };

  for (std::size_t pc = 0; pc < code_.size(); ++pc) {
    const Instruction& ins = code_[pc];
    if (stack.size() >= kStackLimit) return false;
    switch (ins.op) {
      case Op::Push: stack.push_back(ins.value); break;
      // The loop adds 1 after the switch. A target lies past its jump, so it is at least 1 and the
      // subtraction cannot wrap; a target equal to the code size ends the program.
      case Op::Jump: pc = ins.target - 1; break;
      case Op::JumpIfFalse:
        if (!need(1) || stack.back().kind != Value::Bool) return false;
        if (stack.back().number == 0) pc = ins.target - 1;
        stack.pop_back();
        break;
      case Op::True: stack.push_back(Bool(true)); break;
      case Op::False: stack.push_back(Bool(false)); break;

      // One numeric operand.
      case Op::Abs: case Op::Neg: case Op::Ceiling: case Op::Floor: case Op::Round: case Op::Truncate:
      case Op::Cvi: case Op::Cvr: case Op::Sqrt: case Op::Sin: case Op::Cos: case Op::Ln: case Op::Log: {
        if (!need(1) || !numeric(stack.back())) return false;
        Value& a = stack.back();
        const bool is_int = a.kind == Value::Int;
        const double x = a.number;
        switch (ins.op) {
          // An integer can still leave the range: 1 shifted left by 31 is -2147483648, whose
          // absolute value becomes a real.
          case Op::Abs: a = is_int ? IntOrReal(std::fabs(x)) : Real(std::fabs(x)); break;
          case Op::Neg: a = is_int ? IntOrReal(-x) : Real(-x); break;
          // Only the number changes in these four, so an integer stays an integer and a real stays
          // a real, even 3.2 raised to 4.
          case Op::Ceiling: a.number = std::ceil(x); break;
          case Op::Floor: a.number = std::floor(x); break;
          // Halves go up: 6.5 gives 7 and -6.5 gives -6.
          case Op::Round: a.number = std::floor(x + 0.5); break;
          case Op::Truncate: a.number = std::trunc(x); break;
          case Op::Cvi:
            // Written as a negated less-than so that NaN fails too.
            if (!(std::fabs(x) < 2147483648.0)) return false;
            a = Int(std::trunc(x));
            break;
          case Op::Cvr: a = Real(x); break;
          case Op::Sqrt:
            if (x < 0) return false;
            a = Real(std::sqrt(x));
            break;
          case Op::Sin: a = Real(std::sin(x * kPi / 180)); break;
          case Op::Cos: a = Real(std::cos(x * kPi / 180)); break;
          case Op::Ln:
            if (x <= 0) return false;
            a = Real(std::log(x));
            break;
          case Op::Log:
            if (x <= 0) return false;
            a = Real(std::log10(x));
            break;
          default: break;
        }
        break;
      }

      // Two numeric operands.
      case Op::Add: case Op::Sub: case Op::Mul: case Op::Div: case Op::Idiv: case Op::Mod: case Op::Exp:
      case Op::Atan: {
        if (!need(2)) return false;
        // Copied before the pop, since a reference to the removed element would dangle. The first
        // operand stays in place and is overwritten by the result.
        const Value b = stack.back();
        stack.pop_back();
        Value& a = stack.back();
        if (!numeric(a) || !numeric(b)) return false;
        const bool ints = a.kind == Value::Int && b.kind == Value::Int;
        const double x = a.number, y = b.number;
        switch (ins.op) {
          case Op::Add: a = ints ? IntOrReal(x + y) : Real(x + y); break;
          case Op::Sub: a = ints ? IntOrReal(x - y) : Real(x - y); break;
          case Op::Mul: a = ints ? IntOrReal(x * y) : Real(x * y); break;
          case Op::Div:
            if (y == 0) return false;
            // The quotient is a real even for two integers, so the result of 4 2 div cannot feed
            // idiv without cvi.
            a = Real(x / y);
            break;
          case Op::Idiv:
            if (!ints || y == 0) return false;
            // Cuts towards zero: -7 2 idiv gives -3.
            a = IntOrReal(std::trunc(x / y));
            break;
          case Op::Mod:
            if (!ints || y == 0) return false;
            // The remainder takes the sign of the dividend: -5 3 mod gives -2. It is smaller in
            // size than the divisor, so it stays an integer.
            a = Int(std::fmod(x, y));
            break;
          case Op::Exp: {
            const double r = std::pow(x, y);
            // Catches overflow, 0 to a negative power and a negative base with a fractional
            // exponent, which pow reports as infinity or NaN.
            if (!std::isfinite(r)) return false;
            a = Real(r);
            break;
          }
          case Op::Atan: {
            if (x == 0 && y == 0) return false;
            // The first operand is the numerator. atan2 gives -180 to 180 degrees, so -100 0 atan
            // yields -90 and is moved to 270.
            double angle = std::atan2(x, y) * 180 / kPi;
            if (angle < 0) angle += 360;
            a = Real(angle);
            break;
          }
          default: break;
        }
        break;
      }

      // Comparisons and bitwise or boolean operators.
      case Op::Eq: case Op::Ne: case Op::Ge: case Op::Gt: case Op::Le: case Op::Lt:
      case Op::And: case Op::Or: case Op::Xor: case Op::Bitshift: {
        if (!need(2)) return false;
        const Value b = stack.back();
        stack.pop_back();
        Value& a = stack.back();
        const bool bools = a.kind == Value::Bool && b.kind == Value::Bool;
        const bool ints = a.kind == Value::Int && b.kind == Value::Int;
        const bool nums = numeric(a) && numeric(b);
        switch (ins.op) {
          case Op::Eq: case Op::Ne:
            if (!bools && !nums) return false;
            // For ne the right side is false, which inverts the equality. Integers and reals
            // compare by value, so 4 and 4.0 are equal.
            a = Bool((a.number == b.number) == (ins.op == Op::Eq));
            break;
          case Op::Ge: case Op::Gt: case Op::Le: case Op::Lt: {
            if (!nums) return false;
            const double x = a.number, y = b.number;
            a = Bool(ins.op == Op::Ge ? x >= y : ins.op == Op::Gt ? x > y : ins.op == Op::Le ? x <= y : x < y);
            break;
          }
          case Op::And: case Op::Or: case Op::Xor: {
            if (bools) {
              const bool x = a.number != 0, y = b.number != 0;
              a = Bool(ins.op == Op::And ? (x && y) : ins.op == Op::Or ? (x || y) : (x != y));
            } else if (ints) {
              const auto x = static_cast<std::int32_t>(a.number), y = static_cast<std::int32_t>(b.number);
              a = Int(ins.op == Op::And ? (x & y) : ins.op == Op::Or ? (x | y) : (x ^ y));
            } else {
              return false;
            }
            break;
          }
          case Op::Bitshift: {
            if (!ints) return false;
            // Unsigned, so a right shift fills with zeros. 7 3 bitshift gives 56 and 142 -3
            // bitshift gives 17; shifts of 32 or more places either way leave 0.
            const auto x = static_cast<std::uint32_t>(static_cast<std::int32_t>(a.number));
            const int shift = static_cast<int>(b.number);
            std::uint32_t r = 0;
            if (shift >= 0 && shift < 32) r = x << shift;
            if (shift < 0 && shift > -32) r = x >> -shift;
            a = Int(static_cast<std::int32_t>(r));
            break;
          }
          default: break;
        }
        break;
      }
      case Op::Not: {
        if (!need(1)) return false;
        Value& a = stack.back();
        // Logical for a boolean, bitwise for an integer: 52 not gives -53.
        if (a.kind == Value::Bool) a = Bool(a.number == 0);
        else if (a.kind == Value::Int) a = Int(~static_cast<std::int32_t>(a.number));
        else return false;
        break;
      }

      // Stack operators.
      case Op::Dup:
        if (!need(1)) return false;
        stack.push_back(stack.back());
        break;
      case Op::Pop:
        if (!need(1)) return false;
        stack.pop_back();
        break;
      case Op::Exch:
        if (!need(2)) return false;
        std::swap(stack[stack.size() - 1], stack[stack.size() - 2]);
        break;
      case Op::Copy: {
        if (!need(1) || stack.back().kind != Value::Int) return false;
        const double n = stack.back().number;
        stack.pop_back();
        // The sign is tested before the conversion, as a negative count would turn into a huge
        // unsigned one. The count is off the stack by now, so need counts just the values to copy.
        if (n < 0 || !need(static_cast<std::size_t>(n)) || stack.size() + static_cast<std::size_t>(n) > kStackLimit)
          return false;
        const std::size_t first = stack.size() - static_cast<std::size_t>(n);
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) stack.push_back(stack[first + i]);
        break;
      }
      case Op::Index: {
        if (!need(1) || stack.back().kind != Value::Int) return false;
        const double n = stack.back().number;
        stack.pop_back();
        // 0 names the top element, so n needs n + 1 values: with a b c on the stack, 1 index
        // pushes b.
        if (n < 0 || !need(static_cast<std::size_t>(n) + 1)) return false;
        stack.push_back(stack[stack.size() - 1 - static_cast<std::size_t>(n)]);
        break;
      }
      case Op::Roll: {
        if (!need(2) || stack[stack.size() - 1].kind != Value::Int || stack[stack.size() - 2].kind != Value::Int)
          return false;
        const double j = stack.back().number;
        stack.pop_back();
        const double n = stack.back().number;
        stack.pop_back();
        if (n < 0 || !need(static_cast<std::size_t>(n))) return false;
        // fmod by 0 would give NaN, which has no valid integer conversion.
        if (n == 0) break;
        const auto count = static_cast<long>(n);
        // Reduces the shift to 0..n-1. For a b c 3 -1 roll, -1 becomes 2, and rotating the top two
        // to the bottom leaves b c a.
        long shift = static_cast<long>(std::fmod(j, n));
        if (shift < 0) shift += count;
        // Rolling by j moves the top j elements of the n to the bottom.
        auto first = stack.end() - count;
        std::rotate(first, stack.end() - shift, stack.end());
        break;
      }
    }
  }
  // Values left below the outputs are ignored, and the deepest of the outputs goes to out[0].
  // Elements already written stay in out when a boolean then ends the run; PdfFunction::Evaluate
  // replaces them with zeros.
  if (stack.size() < static_cast<std::size_t>(outputs)) return false;
  const std::size_t first = stack.size() - static_cast<std::size_t>(outputs);
  for (int j = 0; j < outputs; ++j) {
    const Value& v = stack[first + static_cast<std::size_t>(j)];
    if (v.kind == Value::Bool) return false;
    out[j] = v.number;
  }
  return true;
}

}  // namespace pdfl::resources::internal
