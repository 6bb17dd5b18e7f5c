#include "content_parser.h"

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QUtil.hh>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace pdfl::internal {
namespace {

using Token = QPDFTokenizer::Token;

// Structures nested deeper than this are dropped whole, as qpdf does.
constexpr std::size_t kMostDepth = 500;

// An array or dictionary being read: its items so far (a dictionary's
// alternate keys and values).
struct Frame {
  bool dictionary = false;
  std::vector<QPDFObjectHandle> items;
};

// A dictionary from alternate keys and values, mended as qpdf mends it: an
// item where a key belongs becomes the value of a made-up key /QPDFFakeN,
// a last key without a value gets a null, and a repeated key keeps its
// last value.
QPDFObjectHandle MakeDictionary(std::vector<QPDFObjectHandle>& items) {
  std::set<std::string> names;
  for (QPDFObjectHandle& item : items)
    if (item.isName()) names.insert(item.getName());
  std::map<std::string, QPDFObjectHandle> dictionary;
  int nextFake = 1;
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::string key;
    QPDFObjectHandle value;
    if (!items[i].isName()) {
      do {
        key = "/QPDFFake" + std::to_string(nextFake++);
      } while (names.count(key) != 0);
      value = items[i];
    } else {
      key = items[i].getName();
      value = i + 1 < items.size() ? items[++i] : QPDFObjectHandle::newNull();
    }
    dictionary[key] = value;
  }
  return QPDFObjectHandle::newDictionary(dictionary);
}

class Reader {
 public:
  explicit Reader(const std::shared_ptr<InputSource>& input) : input_(input) { tokenizer_.allowEOF(); }

  // The next object; false at the end of the data, or when it ends inside
  // an array or dictionary.
  bool Next(QPDFObjectHandle* out) {
    Token token = tokenizer_.readToken(input_, "content", true);
    switch (token.getType()) {
      case QPDFTokenizer::tt_eof:
        return false;
      case QPDFTokenizer::tt_array_open:
      case QPDFTokenizer::tt_dict_open:
        return Structure(token, out);
      default:
        *out = Scalar(token);
        return true;
    }
  }

  // After the ID operator: the image data up to its EI, or false when the
  // data ends first.
  bool InlineImage(std::string* data) {
    char after = 0;
    input_->read(&after, 1);  // the white space that ended "ID"
    tokenizer_.expectInlineImage(input_);
    Token token = tokenizer_.readToken(input_, "content", true);
    if (token.getType() == QPDFTokenizer::tt_bad) return false;
    *data = token.getValue();
    return true;
  }

 private:
  // A token that is not the start of an array or dictionary; stray closing
  // tokens, braces and bad tokens are nulls.
  static QPDFObjectHandle Scalar(const Token& token) {
    switch (token.getType()) {
      case QPDFTokenizer::tt_bool:
        return QPDFObjectHandle::newBool(token.getValue() == "true");
      case QPDFTokenizer::tt_integer:
        return QPDFObjectHandle::newInteger(QUtil::string_to_ll(token.getValue().c_str()));
      case QPDFTokenizer::tt_real:
        return QPDFObjectHandle::newReal(token.getValue());
      case QPDFTokenizer::tt_name:
        return QPDFObjectHandle::newName(token.getValue());
      case QPDFTokenizer::tt_string:
        return QPDFObjectHandle::newString(token.getValue());
      case QPDFTokenizer::tt_word:
        return QPDFObjectHandle::newOperator(token.getValue());
      default:
        return QPDFObjectHandle::newNull();
    }
  }

  static bool IsBad(QPDFTokenizer::token_type_e type) {
    return type == QPDFTokenizer::tt_bad || type == QPDFTokenizer::tt_brace_open ||
           type == QPDFTokenizer::tt_brace_close;
  }

  // An array or dictionary whose opening token was `first`.
  bool Structure(const Token& first, QPDFObjectHandle* out) {
    std::vector<Frame> stack(1);
    stack.back().dictionary = first.getType() == QPDFTokenizer::tt_dict_open;
    // Many bad tokens with few good ones between them end the structure.
    int bad = 0, good = 0;
    for (;;) {
      Token token = tokenizer_.readToken(input_, "content", true);
      const QPDFTokenizer::token_type_e type = token.getType();
      if (type == QPDFTokenizer::tt_eof) return false;
      Frame& frame = stack.back();
      bool wrong = IsBad(type);
      QPDFObjectHandle done;
      if (type == QPDFTokenizer::tt_array_open || type == QPDFTokenizer::tt_dict_open) {
        if (stack.size() >= kMostDepth) {
          *out = QPDFObjectHandle::newNull();
          return true;
        }
        stack.emplace_back();
        stack.back().dictionary = type == QPDFTokenizer::tt_dict_open;
      } else if (type == QPDFTokenizer::tt_array_close || type == QPDFTokenizer::tt_dict_close) {
        const bool closesFrame = frame.dictionary == (type == QPDFTokenizer::tt_dict_close);
        if (closesFrame) {
          done = frame.dictionary ? MakeDictionary(frame.items) : QPDFObjectHandle::newArray(frame.items);
        } else {
          wrong = true;
          frame.items.push_back(QPDFObjectHandle::newNull());
        }
      } else {
        frame.items.push_back(Scalar(token));
      }
      if (wrong) {
        ++bad;
        good = 0;
        if (bad > 5) {
          *out = QPDFObjectHandle::newNull();
          return true;
        }
      } else if (++good > 3) {
        good = 0;
        bad = 0;
      }
      if (done.isInitialized()) {
        stack.pop_back();
        if (stack.empty()) {
          *out = done;
          return true;
        }
        stack.back().items.push_back(done);
      }
    }
  }

  std::shared_ptr<InputSource> input_;
  QPDFTokenizer tokenizer_;
};

}  // namespace

void ParseContent(const std::string& data, QPDFObjectHandle::ParserCallbacks* callbacks) {
  // The input reads the caller's bytes in place.
  Buffer buffer(reinterpret_cast<unsigned char*>(const_cast<char*>(data.data())), data.size());
  Reader reader(std::make_shared<BufferInputSource>("content", &buffer));
  QPDFObjectHandle object;
  while (reader.Next(&object)) {
    callbacks->handleObject(object, 0, 0);
    if (object.isOperator() && object.getOperatorValue() == "ID") {
      std::string image;
      if (reader.InlineImage(&image)) callbacks->handleObject(QPDFObjectHandle::newInlineImage(image), 0, 0);
    }
  }
  callbacks->handleEOF();
}

}  // namespace pdfl::internal
