// The reading of content-stream bytes into operands and operators: the
// same objects, in the same order, as qpdf's parseContentStream gives its
// callbacks, read with qpdf's own tokenizer. qpdf's parser wants a stream
// of some document (the interpreter made a scratch document for every
// content, Type 3 glyphs included) and gives every object a description;
// that cost more than the rest of reading a page.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include <string>

namespace pdfl::internal {

// Hands the objects of `data` to callbacks->handleObject (offsets and
// lengths are not kept: both are 0), then calls handleEOF. Words are
// operators; after the ID operator the image data up to its EI follows as
// an inline-image object. Damaged data reads as qpdf reads it: a stray
// token is a null, a structure left open at the end is dropped, a
// dictionary's missing value is a null.
void ParseContent(const std::string& data, QPDFObjectHandle::ParserCallbacks* callbacks);

}  // namespace pdfl::internal
