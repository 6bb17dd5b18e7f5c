// The objects of a document's object streams written out once as plain
// objects, for the copies of the document that other threads read.
//
// qpdf resolves an object kept in an object stream together with every other
// object of that stream, and keeps them all. A copy that reads every n-th
// page of a book touches nearly every stream, so each copy would end up
// holding nearly every object of the file. A copy reads instead a view of the
// file whose object-stream objects are plain objects after the file's own
// bytes, listed in a cross-reference table of the whole file: qpdf then
// parses each object alone, when it is used. The plain objects are made once
// and shared, read-only, by every copy of the source.
#pragma once

#include <qpdf/InputSource.hh>
#include <qpdf/QPDF.hh>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pdfl::internal {

struct UnpackedObjects {
  // What follows the file's bytes in the view: the plain objects, the
  // cross-reference table and the trailer.
  std::string tail;
  // Where each plain object of the view starts, by object number (offset 0:
  // none), for the objects read alone.
  struct Plain {
    long long offset = 0;
    int generation = 0;
  };
  std::vector<Plain> plain;
};

// The objects of the streams qpdf would read from the file of fileSize
// bytes; null when there are none, or when qpdf's reading of the file is not
// plainly sound (encrypted, or it warned: a repaired file is read as it is).
// A stream whose header or objects are not plainly well formed keeps its
// objects, which qpdf then reads from the stream as before.
std::shared_ptr<const UnpackedObjects> UnpackObjectStreams(QPDF& qpdf, long long fileSize);

// The view: file (read from its start, fileSize bytes) followed by objects.
// name is what qpdf's messages call it. Takes ownership of file.
std::shared_ptr<InputSource> OpenUnpackedView(const std::string& name, FILE* file, long long fileSize,
                                              std::shared_ptr<const UnpackedObjects> objects);

// The plain object `object` of a view read alone, from `view` (a reading of
// the view of its own): qpdf parses it as it would resolve it but does not
// keep it, and leaves its references to be resolved when used. Nothing when
// the object is not a plain object of the view, is a stream, or is not
// plainly well formed.
std::optional<QPDFObjectHandle> ReadAlone(QPDF& qpdf, const std::shared_ptr<InputSource>& view,
                                          const UnpackedObjects& objects, QPDFObjGen object);

}  // namespace pdfl::internal
