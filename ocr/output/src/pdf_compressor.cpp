/*
 * Compresses data into zlib format with deflate, from stream to stream in small chunks.
 * CompressBytes wraps byte vectors in two stream buffers so that both forms share the same loop.
 */
#include "ocr/output/pdf_compressor.h"

#include <zlib.h>

namespace ocr {
namespace {
constexpr int kChunk = 1024;
}

OCompressor::basic_iseqbuf::basic_iseqbuf(const std::vector<uint8_t>& bytes) : bytes_(bytes.begin(), bytes.end()) {
  char* begin = bytes_.data();
  setg(begin, begin, begin + bytes_.size());
}

OCompressor::basic_oseqbuf::int_type OCompressor::basic_oseqbuf::overflow(int_type ch) {
  // An end-of-file argument carries no byte, so nothing is stored and a value other than eof
  // reports success.
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  bytes_.push_back(static_cast<uint8_t>(traits_type::to_char_type(ch)));
  return ch;
}

int OCompressor::Compress(std::ostream& out, std::istream& in) {
  if (in.bad()) return -1;
  z_stream stream{};
  if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) return -1;
  char input[kChunk];
  unsigned char output[kChunk];
  int flush;
  do {
    in.read(input, kChunk);
    const std::streamsize n = in.gcount();
    // A short read ends the input; a full chunk may be followed by more.
    flush = n < kChunk ? Z_FINISH : Z_NO_FLUSH;
    stream.next_in = reinterpret_cast<Bytef*>(input);
    stream.avail_in = static_cast<uInt>(n);
    // A completely filled output buffer may mean more is waiting, so deflate runs again until it
    // leaves room.
    do {
      stream.next_out = output;
      stream.avail_out = kChunk;
      deflate(&stream, flush);
      out.write(reinterpret_cast<const char*>(output), kChunk - stream.avail_out);
    } while (stream.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&stream);
  return 0;
}

int OCompressor::CompressBytes(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
  basic_iseqbuf source(in);
  basic_oseqbuf sink;
  std::istream input(&source);
  std::ostream output(&sink);
  const int result = Compress(output, input);
  // The caller's vector is replaced, not extended, and this happens whatever the result was.
  out.swap(sink.bytes());
  return result;
}

}  // namespace ocr
