// Reading back what the Word writer wrote: streams through olefile
// (python3-olefile), little-endian fields and FIB pairs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../support/book_checks.h"

namespace doc_test {

// The stream's bytes ("" with a failure when olefile cannot read it).
inline std::string ReadStream(const std::string& path, const std::string& name) {
  const std::string script =
      "import olefile,sys\n"
      "o=olefile.OleFileIO(sys.argv[1])\n"
      "sys.stdout.buffer.write(o.openstream(sys.argv[2]).read())\n";
  int status = 0;
  const std::string out = book_checks::Capture("/usr/bin/python3 -c " + book_checks::Quote(script) + " " +
                                                   book_checks::Quote(path) + " " + book_checks::Quote(name) + " 2>&1",
                                               &status);
  EXPECT_EQ(status, 0) << out;
  return status == 0 ? out : "";
}

// The names of the file's streams, one a line, sorted.
inline std::string ListStreams(const std::string& path) {
  const std::string script =
      "import olefile,sys\n"
      "o=olefile.OleFileIO(sys.argv[1])\n"
      "print('\\n'.join(sorted(repr('/'.join(e)) for e in o.listdir())))\n";
  return book_checks::Capture("/usr/bin/python3 -c " + book_checks::Quote(script) + " " + book_checks::Quote(path) +
                              " 2>&1");
}

inline std::uint32_t U16(const std::string& s, std::size_t at) {
  return static_cast<unsigned char>(s.at(at)) | static_cast<unsigned char>(s.at(at + 1)) << 8;
}
inline std::uint32_t U32(const std::string& s, std::size_t at) { return U16(s, at) | U16(s, at + 2) << 16; }

// fc and lcb of pair k of the FIB's FibRgFcLcb97.
inline std::uint32_t PairFc(const std::string& fib, int k) { return U32(fib, 154 + 8 * static_cast<std::size_t>(k)); }
inline std::uint32_t PairLcb(const std::string& fib, int k) { return U32(fib, 158 + 8 * static_cast<std::size_t>(k)); }

// The block of pair k in the table stream.
inline std::string Block(const std::string& fib, const std::string& table, int k) {
  return table.substr(PairFc(fib, k), PairLcb(fib, k));
}

}  // namespace doc_test
