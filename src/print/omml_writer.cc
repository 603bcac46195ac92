#include "print/omml_writer.h"

#include <string>
#include <string_view>

namespace {

constexpr std::string_view kRootSign = "√";

// <m:r><m:t>text</m:t></m:r>, blanks kept, in `color` when given.
void MathText(XmlWriter& xml, std::string_view text,
              const char* color = nullptr) {
  if (text.empty()) return;
  xml.Start("m:r");
  if (color != nullptr) {
    xml.Start("w:rPr");
    xml.Empty("w:color", "w:val", color);
    xml.End();
  }
  xml.Start("m:t");
  xml.Attribute("xml:space", "preserve");
  xml.Text(text);
  xml.End();
  xml.End();
}

// √ over `radicand`: m:rad without a degree.
void Radical(XmlWriter& xml, std::string_view radicand, const char* color) {
  xml.Start("m:rad");
  xml.Start("m:radPr");
  xml.Empty("m:degHide", "m:val", "1");
  xml.End();
  xml.Empty("m:deg");
  xml.Start("m:e");
  MathText(xml, radicand, color);
  xml.End();
  xml.End();
}

// `base` raised to `exponent`: m:sSup.
void Superscript(XmlWriter& xml, std::string_view base,
                 std::string_view exponent, const char* color) {
  xml.Start("m:sSup");
  xml.Start("m:e");
  MathText(xml, base, color);
  xml.End();
  xml.Start("m:sup");
  MathText(xml, exponent, color);
  xml.End();
  xml.End();
}

// Writes runs into an open math zone. Plain text waits in `pending` until
// the next run shows whether its end is a root sign or a square's base.
void WriteRunsInside(XmlWriter& xml, const std::vector<NotationRun>& runs,
                     const char* color) {
  std::string pending;
  for (const NotationRun& run : runs) {
    switch (run.style) {
      case NotationRun::Style::kPlain:
        pending += run.text;
        break;
      case NotationRun::Style::kRadicand:
        if (std::string_view(pending).ends_with(kRootSign)) {
          pending.resize(pending.size() - kRootSign.size());
        }
        MathText(xml, pending, color);
        pending.clear();
        Radical(xml, run.text, color);
        break;
      case NotationRun::Style::kSuperscript: {
        // The base is the last word of the text before it: the 5 of "3 × 5".
        const std::size_t blank = pending.find_last_of(' ');
        const std::size_t base = blank == std::string::npos ? 0 : blank + 1;
        MathText(xml, std::string_view(pending).substr(0, base), color);
        Superscript(xml, std::string_view(pending).substr(base), run.text,
                    color);
        pending.clear();
        break;
      }
    }
  }
  MathText(xml, pending, color);
}

}  // namespace

void OmmlWriter::WriteRuns(XmlWriter& xml,
                           const std::vector<NotationRun>& runs) {
  if (runs.empty()) return;
  xml.Start("m:oMath");
  WriteRunsInside(xml, runs, nullptr);
  xml.End();
}

void OmmlWriter::WriteAnswer(XmlWriter& xml,
                             const std::vector<AnswerPart>& parts,
                             const char* color) {
  if (parts.empty()) return;
  xml.Start("m:oMath");
  for (const AnswerPart& part : parts) {
    if (!part.stacked) {
      WriteRunsInside(xml, part.runs, color);
      continue;
    }
    xml.Start("m:f");
    xml.Start("m:num");
    WriteRunsInside(xml, part.numerator, color);
    xml.End();
    xml.Start("m:den");
    MathText(xml, part.denominator, color);
    xml.End();
    xml.End();
  }
  xml.End();
}
