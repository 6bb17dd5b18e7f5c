// A structural check of an existing workbook file: record lengths, the
// shared string table's use of CONTINUE records, FONT and COLINFO limits,
// worksheet BOF records, and whether any cell is present.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One record and the CONTINUE records after it, with a read position.
struct ExcelRecordChunks {
  struct Chunk {
    std::uint16_t id = 0;
    std::vector<std::uint8_t> body;
  };
  std::vector<Chunk> chunks;
  std::size_t chunk = 0;     // the chunk being read
  std::size_t position = 0;  // in that chunk
  std::size_t LeftInChunk() const { return chunk < chunks.size() ? chunks[chunk].body.size() - position : 0; }
};

// Copies count bytes (buffer may be null), going on to the next chunk when
// one is used up; false when the chunks run out first.
bool ReadRecordBytes(ExcelRecordChunks& chunks, std::size_t count, std::uint8_t* buffer);

// True when the file's workbook stream is sound, or when the file is not a
// compound file at all; noCells is false once a cell record was seen.
bool CheckWorkbookFile(const std::string& path, bool* noCells);
// The same check on a "Workbook" stream's bytes.
bool CheckWorkbookStream(const std::vector<std::uint8_t>& stream, bool* noCells);
