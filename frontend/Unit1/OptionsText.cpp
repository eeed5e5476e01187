// The options text: the don't-process choice and the checked preferences
// condensed into one line of 4-letter option words.
#include <QCheckBox>
#include <QRadioButton>

#include "Unit1.h"
#include "ui_Unit1.h"

namespace {

// Option words of the preference boxes, by the boxes' tags.
const char* const PREF_WORDS[] = {"icas", "rovr", "fmvl", "xdpl", "apnd", "mx80",
                                  "lorl", "noss", "ieof", "subc", "xtab"};
// Tags in the order the boxes were placed on their panel, which is the order
// their words enter the options text (not the order they are shown in).
constexpr int PANEL_ORDER[] = {0, 1, 5, 4, 2, 6, 7, 3, 8, 9, 10};
// Option words of the don't-process items 1 to 17 (item 0, NONE, has none):
// the older options, the language filters, and the choice by file type.
const char* const DP_WORDS[] = {"",     "dsem", "drem", "dblk", "ddlc", "dcpp",
                                "dvbc", "dvfs", "dvfc", "dpds", "dpyt", "dshl",
                                "dsql", "dlua", "dxml", "dcfm", "dtex", "dauto"};
constexpr int DP_ITEMS = 18;
// The one option word of five characters.
const QString AUTO_WORD = QStringLiteral("dauto");
// Words of a stored options text are 4 characters, each followed by a separator.
constexpr int WORD_LEN = 4;
constexpr int WORD_STEP = WORD_LEN + 1;

const QString NONE_TEXT = QStringLiteral("None");

}  // namespace

int TForm1::DpItemIndex() const {
  for (int i = 0; i < DP_ITEMS; ++i)
    if (dpItems_[i]->isChecked()) return i;
  return -1;
}

void TForm1::SetDpItemIndex(int Index) {
  if (Index >= 0 && Index < DP_ITEMS) dpItems_[Index]->setChecked(true);
}

// The caption of MnlblOptsUsed becomes the selected don't-process
// word, then the checked preference words in panel order, separated by
// single blanks, or "None" when there are none.
void TForm1::BuildOptionsText() {
  QString text;
  const int dp = DpItemIndex();
  if (dp >= 1 && dp < DP_ITEMS) text += QLatin1String(DP_WORDS[dp]) + QLatin1Char(' ');
  for (int tag : PANEL_ORDER) {
    QCheckBox* box = prefByTag_[tag];
    if (box->isChecked()) text += QLatin1String(PREF_WORDS[box->property("tag").toInt()]) + QLatin1Char(' ');
  }
  if (text.isEmpty())
    text = NONE_TEXT;
  else
    text.chop(1);
  ui->MnlblOptsUsed->setText(text);
}

// PrEdSubC ends up holding one character between double quotes:
// "." when empty, unchanged when already three characters starting with a
// double quote, else its first character quoted.
void TForm1::NormaliseSubChar() {
  const QString t = ui->PrEdSubC->text();
  if (t.isEmpty())
    ui->PrEdSubC->setText(QStringLiteral("\".\""));
  else if (t.size() == 3 && t.at(0) == QLatin1Char('"'))
    return;
  else
    ui->PrEdSubC->setText(QLatin1Char('"') + t.left(1) + QLatin1Char('"'));
}

// Applies a stored options text to the don't-process group and the
// preference boxes and returns the words it recognised, each followed by a
// blank. NONE is selected first; a text beginning with "None" sets nothing
// else; words that name no option are dropped.
QString TForm1::ParseOptsUsed(const QString& Value) {
  QString rebuilt;
  SetDpItemIndex(0);
  if (Value.startsWith(NONE_TEXT, Qt::CaseInsensitive)) return rebuilt;
  qsizetype pos = 1;  // 1-based start of the next word
  do {
    const QString word = Value.mid(pos - 1, WORD_LEN);
    if (Value.mid(pos - 1, AUTO_WORD.size()) == AUTO_WORD) {
      SetDpItemIndex(DP_ITEMS - 1);
      rebuilt += AUTO_WORD + QLatin1Char(' ');
      pos += AUTO_WORD.size() - WORD_LEN;  // the word is one character longer
    } else if (word.startsWith(QLatin1Char('d'))) {
      for (int i = 1; i < DP_ITEMS; ++i) {
        if (word == QLatin1String(DP_WORDS[i])) {
          SetDpItemIndex(i);
          rebuilt += word + QLatin1Char(' ');
          break;
        }
      }
    } else {
      for (const char* pref : PREF_WORDS) {
        if (word != QLatin1String(pref)) continue;
        for (QCheckBox* box : prefByTag_) {
          if (box->text().toLower() == word) {
            box->setChecked(true);
            rebuilt += word + QLatin1Char(' ');
            break;
          }
        }
        break;
      }
    }
    pos += WORD_STEP;
  } while (pos < Value.size());
  return rebuilt;
}
