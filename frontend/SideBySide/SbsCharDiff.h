// The characters that differ within a pair of lines.
#pragma once

#include <QString>

#include <vector>

namespace kvsbs {

// A run of differing characters, as code-point positions [begin, end).
struct Span {
  int begin = 0;
  int end = 0;
  bool blankOnly = false;  // only blanks and tabs differ here
  bool operator==(const Span&) const = default;
};

struct LineMarks {
  std::vector<Span> oldSpans;
  std::vector<Span> newSpans;
  bool wholeLine = false;  // too different to mark characters: each line is one span
};

// Longest part of either line (after the common start and end are set
// aside) that is compared character by character; a longer one is marked
// whole. It bounds the cost of one pair: the comparison is O((M+N)·D).
inline constexpr int kMaxDiffChars = 1100;
// Character comparisons one pair may cost (about 3 ms). The edit script's
// cost grows with the edit distance; a pair that needs more comparisons has
// too long an edit distance to mark usefully and is marked whole.
inline constexpr long long kMaxCompareSteps = 200000;
// Share of edited characters among all characters of both lines above which the
// pair is marked whole: such lines have too little in common for marks
// within them to read as anything but noise.
inline constexpr double kMaxEditShare = 0.6;

// The differing runs of the old and the new line, found by a
// shortest edit script over code points; identical lines give no spans.
// Lines that are too long, too different or too costly to compare are
// marked whole (wholeLine, one span a line).
LineMarks DiffLine(const QString& oldText, const QString& newText);

}  // namespace kvsbs
