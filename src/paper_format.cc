#include "paper_format.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::string_view kUserHeader = "用户名: ";
constexpr std::string_view kTimeHeader = "生成时间: ";
constexpr std::string_view kCountHeader = "题目数量: ";

// Writes `text` and a line feed at `out`; returns the end of what it wrote.
char* CopyQuestion(std::string_view text, char* out) {
  // The caller provides room for text.size() + 1 bytes at `out`, which must not overlap `text`.
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\n';
  return out + text.size() + 1;
}

}  // namespace

std::string PaperFormat::Compose(std::string_view username,
                                 std::string_view directory_name,
                                 std::string_view stamp,
                                 const std::vector<std::string>& questions) {
  std::size_t size = 128 + username.size() + directory_name.size();
  for (const std::string& question : questions) size += question.size() + 16;
  std::string paper;
  paper.reserve(size);
  paper.append(kUserHeader).append(username).append(" (");
  paper.append(directory_name).append(")\n");
  paper.append(kTimeHeader).append(stamp).append("\n");
  paper.append(kCountHeader).append(std::to_string(questions.size()));
  paper.append("\n").append(kSeparatorMarker).append("\n\n");
  for (std::size_t k = 0; k < questions.size(); ++k) {
    paper.append(kQuestionLineStart).append(std::to_string(k + 1));
    paper.append(kQuestionMarker).append(questions[k]).append("\n\n");
  }
  return paper;
}

void PaperFormat::AppendQuestions(std::string_view paper,
                                  std::vector<std::string>* questions) {
  // Adds behind what *questions already holds, so several papers can be gathered in one vector.
  ForEachQuestion(paper, [questions](std::string_view text) {
    questions->emplace_back(text);
  });
}

// `readable` is how many bytes behind the paper may still be read. With SSE2, a short question can
// be copied as 48 or 64 bytes, so `out` needs that much room even at the last question. Returns
// the end of what counts as written.
char* PaperFormat::CopyQuestions(std::string_view paper, std::size_t readable,
                                 char* out) {
  const char* const end = paper.data() + paper.size();
  return CopyQuestionLines(paper.data() + QuestionsStart(paper), end,
                           end + readable, out);
}

char* PaperFormat::CopyQuestionOfLineSlowly(std::string_view line, char* out) {
  const std::string_view text = QuestionOfLine(line);
  // An empty text means the line holds no question, and `out` does not move.
  return text.empty() ? out : CopyQuestion(text, out);
}

#if defined(__SSE2__)

namespace {

// The line feeds and the equals signs of 64 bytes, byte i at bit i.
struct ChunkBits {
  std::uint64_t line_feeds;
  std::uint64_t equals_signs;
};

[[gnu::always_inline]] inline ChunkBits BitsOfChunk(const char* bytes) {
  // Unaligned loads, so a chunk may start at any address; all 64 bytes must be readable.
  const __m128i* const from = reinterpret_cast<const __m128i*>(bytes);
  const __m128i c0 = _mm_loadu_si128(from);
  const __m128i c1 = _mm_loadu_si128(from + 1);
  const __m128i c2 = _mm_loadu_si128(from + 2);
  const __m128i c3 = _mm_loadu_si128(from + 3);
  const auto bits_of = [&](char byte) {
    const __m128i wanted = _mm_set1_epi8(byte);
    const auto bits16 = [&](__m128i chunk) -> std::uint64_t {
      return static_cast<std::uint16_t>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted)));
    };
    // Each 16-bit mask is widened to 64 bits before the shift. A match at byte 20 is bit 4 of c1's
    // mask and lands at bit 20.
    return bits16(c0) | bits16(c1) << 16 | bits16(c2) << 32 | bits16(c3) << 48;
  };
  return {bits_of('\n'), bits_of('=')};
}

void Copy16(const char* from, char* to) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
}

}  // namespace

// Inlined by force: it runs for every line, the empty ones too.
[[gnu::always_inline]] inline char* PaperFormat::CopyQuestionOfLine(
    const char* line, const char* line_end, const char* readable_end,
    bool maybe_separator, char* out) {
  // The shortest question line: the line start, the marker and one byte.
  // Every other line of a paper is empty.
  constexpr std::size_t kShortest =
      kQuestionLineStart.size() + kQuestionMarker.size() + 1;
  const std::size_t length = static_cast<std::size_t>(line_end - line);
  // The length is tested first, so the comparison stays within the line.
  if (length < kShortest || std::memcmp(line, kQuestionLineStart.data(),
                                        kQuestionLineStart.size()) != 0) {
    return out;
  }
  // The marker behind the question number: the first byte like its first
  // among the eight behind the line start, checked whole; anything else
  // is left to the plain reading.
  constexpr std::size_t kLooked = 8;
  const char* const looked = line + kQuestionLineStart.size();
  // The eight bytes may run past the line's end into what follows, which is fine up to
  // readable_end; closer to it the plain reading takes over.
  if (readable_end - looked < static_cast<std::ptrdiff_t>(kLooked)) {
    return CopyQuestionOfLineSlowly({line, length}, out);
  }
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::uint64_t bytes;
  std::memcpy(&bytes, looked, sizeof bytes);
  // Turns each byte equal to the marker's first byte into zero, so the search becomes one for a
  // zero byte.
  bytes ^= kOnes * static_cast<unsigned char>(kQuestionMarker[0]);
  // Sets the high bit of zero bytes. A borrow can also flag bytes above the first zero, but the
  // lowest flag is exact. On little-endian x86 that is the earliest byte: a match at index 2 sets
  // bit 23, and 23 / 8 is 2.
  const std::uint64_t matches = (bytes - kOnes) & ~bytes & kHighBits;
  if (matches == 0) return CopyQuestionOfLineSlowly({line, length}, out);
  const std::size_t at =
      kQuestionLineStart.size() +
      static_cast<std::size_t>(std::countr_zero(matches)) / 8;
  // No marker in the line: any would start at or behind `at`.
  if (at + kQuestionMarker.size() > length) return out;
  // The first byte has already matched, so the comparison starts at the second. A mismatch does
  // not rule out a marker further on, hence the plain reading.
  if (std::memcmp(line + at + 1, kQuestionMarker.data() + 1,
                  kQuestionMarker.size() - 1) != 0) {
    return CopyQuestionOfLineSlowly({line, length}, out);
  }
  const char* const text = line + at + kQuestionMarker.size();
  std::size_t size = static_cast<std::size_t>(line_end - text);
  // Drops the carriage return of a CRLF line, so it is not copied as part of the question.
  if (size != 0 && text[size - 1] == '\r') --size;
  if (size == 0 || (maybe_separator && IsSeparatorLine({line, length}))) {
    return out;
  }
  // In 16-byte pieces, 48 bytes or 64, where they may be read: no branch
  // on the length of the common questions.
  if (size > 64 || readable_end - text < 64) {
    std::memcpy(out, text, size);
  } else {
    Copy16(text, out);
    Copy16(text + 16, out + 16);
    Copy16(text + 32, out + 32);
    if (size > 48) Copy16(text + 48, out + 48);
  }
  // Must follow the copying, which may have written over this position. Surplus bytes behind it
  // are overwritten by the next question or lie beyond the returned end.
  out[size] = '\n';
  return out + size + 1;
}

char* PaperFormat::CopyQuestionLines(const char* begin, const char* end,
                                     const char* readable_end, char* out) {
  // 64 bytes at a time: where their lines end and where their equals signs
  // stand are found at once, then each line that ends there is read. A
  // separator line holds 30 equals signs in a row, and so two in a row
  // within one such piece: it is looked for only in the lines that reach
  // the last piece with such a pair.
  constexpr std::size_t kChunk = 64;
  const char* line = begin;
  const char* pairs_end = begin;  // no pair of equals signs from here on
  for (const char* chunk = begin; chunk < end; chunk += kChunk) {
    ChunkBits bits;
    if (end - chunk >= static_cast<std::ptrdiff_t>(kChunk)) {
      bits = BitsOfChunk(chunk);
    } else {
      // The last bytes, with no line feed after them.
      char last[kChunk] = {};
      // The zeros behind the copied bytes match neither byte looked for, so no line end or pair
      // appears past `end`.
      std::memcpy(last, chunk, static_cast<std::size_t>(end - chunk));
      bits = BitsOfChunk(last);
    }
    // Bit i stays set when bytes i and i + 1 are both equals signs. A pair split between two
    // chunks is missed, but 30 in a row leave at least 15 on one side of a boundary.
    if ((bits.equals_signs & bits.equals_signs >> 1) != 0) {
      pairs_end = chunk + kChunk;
    }
    // Takes the lowest bit first and then clears it, so lines come in order and a chunk without
    // line feeds costs no step.
    for (std::uint64_t feeds = bits.line_feeds; feeds != 0;
         feeds &= feeds - 1) {
      const char* const line_end = chunk + std::countr_zero(feeds);
      // `line` may have begun in an earlier chunk. Starting before pairs_end only makes the line a
      // candidate; IsSeparatorLine decides, so an ordinary question with "==" is still copied.
      out = CopyQuestionOfLine(line, line_end, readable_end, line < pairs_end,
                               out);
      line = line_end + 1;
    }
  }
  // A last line without a line feed.
  if (line < end) out = CopyQuestionOfLine(line, end, readable_end, true, out);
  return out;
}

#else

char* PaperFormat::CopyQuestionLines(const char* begin, const char* end,
                                     const char* /*readable_end*/, char* out) {
  // Reads nothing behind `end` and writes just the texts and their line feeds, one question at a
  // time.
  ForEachQuestionIn(begin, end, [&out](std::string_view text) {
    out = CopyQuestion(text, out);
  });
  return out;
}

#endif
