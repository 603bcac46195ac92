#include "paper_format.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::string_view kUserHeader = "用户名: ";
constexpr std::string_view kTimeHeader = "生成时间: ";
constexpr std::string_view kCountHeader = "题目数量: ";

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
  ForEachQuestion(paper, [questions](std::string_view text) {
    questions->emplace_back(text);
  });
}

char* PaperFormat::CopyQuestions(std::string_view paper, std::size_t readable,
                                 char* out) {
  const char* next = paper.data() + QuestionsStart(paper);
  const char* const end = paper.data() + paper.size();
  out = CopyQuestionsFast(&next, end, end + readable, out);
  ForEachQuestionIn(next, end, [&out](std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    out += text.size();
    *out++ = '\n';
  });
  return out;
}

#if defined(__SSE2__)

namespace {

// For the 64 bytes at `bytes`, the bits of those that equal `a` and of
// those that equal `b`, byte i at bit i.
struct ByteBits {
  std::uint64_t a;
  std::uint64_t b;
};

std::uint64_t Bits16(__m128i chunk, __m128i wanted) {
  return static_cast<std::uint16_t>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted)));
}

ByteBits BytesEqual(const char* bytes, char a, char b) {
  const __m128i* const chunks = reinterpret_cast<const __m128i*>(bytes);
  const __m128i c0 = _mm_loadu_si128(chunks);
  const __m128i c1 = _mm_loadu_si128(chunks + 1);
  const __m128i c2 = _mm_loadu_si128(chunks + 2);
  const __m128i c3 = _mm_loadu_si128(chunks + 3);
  const __m128i wanted_a = _mm_set1_epi8(a);
  const __m128i wanted_b = _mm_set1_epi8(b);
  return {Bits16(c0, wanted_a) | Bits16(c1, wanted_a) << 16 |
              Bits16(c2, wanted_a) << 32 | Bits16(c3, wanted_a) << 48,
          Bits16(c0, wanted_b) | Bits16(c1, wanted_b) << 16 |
              Bits16(c2, wanted_b) << 32 | Bits16(c3, wanted_b) << 48};
}

void Copy16(const char* from, char* to) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
}

}  // namespace

char* PaperFormat::CopyQuestionsFast(const char** next, const char* end,
                                     const char* readable_end, char* out) {
  // A line is taken here when it ends within the 64 bytes from its start;
  // a question's bytes are copied 16 at a time, at least 32, so up to
  // kCopyReach - 1 bytes from the line's start are read and up to 31
  // written past the question's line feed. The bytes past `end` are read
  // but never taken: a line feed there ends the fast way.
  const char* p = *next;
  while (p < end &&
         readable_end - p >= static_cast<std::ptrdiff_t>(kCopyReach)) {
    // Every other line of a paper is empty.
    if (*p == '\n') {
      ++p;
      continue;
    }
    const ByteBits bits = BytesEqual(p, '\n', kQuestionMarker[0]);
    if (bits.a == 0) break;
    const std::size_t length =
        static_cast<std::size_t>(std::countr_zero(bits.a));
    if (static_cast<std::ptrdiff_t>(length) >= end - p) break;
    const std::string_view line(p, length);
    p += length + 1;
    if (!line.starts_with(kQuestionLineStart)) continue;
    // The first marker in the line behind the line start.
    const std::uint64_t in_line = (std::uint64_t{1} << length) - 1;
    std::uint64_t candidates =
        bits.b & in_line &
        ~((std::uint64_t{1} << kQuestionLineStart.size()) - 1);
    const char* text = nullptr;
    for (; candidates != 0; candidates &= candidates - 1) {
      const std::size_t at =
          static_cast<std::size_t>(std::countr_zero(candidates));
      if (at + kQuestionMarker.size() > length) break;
      if (std::memcmp(line.data() + at + 1, kQuestionMarker.data() + 1,
                      kQuestionMarker.size() - 1) == 0) {
        text = line.data() + at + kQuestionMarker.size();
        break;
      }
    }
    if (text == nullptr) continue;
    std::size_t size = static_cast<std::size_t>(line.data() + length - text);
    if (size != 0 && text[size - 1] == '\r') --size;
    if (size == 0 || IsSeparatorLine(line)) continue;
    Copy16(text, out);
    Copy16(text + 16, out + 16);
    for (std::size_t copied = 32; copied < size; copied += 16) {
      Copy16(text + copied, out + copied);
    }
    out[size] = '\n';
    out += size + 1;
  }
  *next = p;
  return out;
}

#else

char* PaperFormat::CopyQuestionsFast(const char** /*next*/, const char* /*end*/,
                                     const char* /*readable_end*/, char* out) {
  return out;
}

#endif
