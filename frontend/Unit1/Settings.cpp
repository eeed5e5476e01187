// The settings kept between runs in WyKvex16.ini, section WyKvex16.
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include <array>
#include <optional>

#include "FolderWindow.h"
#include "Profile.h"
#include "Unit1.h"
#include "ui_Unit1.h"

namespace {

const QString SECTION = QStringLiteral("WyKvex16");
// History entries restored per name box.
constexpr int HISTORY_READ = 4;

// Keys applied at start, in the order their prefixes are tried.
enum Key {
  K_TOP, K_LEFT, K_NEWFILE, K_NF0, K_NF1, K_NF2, K_NF3, K_OLDFILE, K_OF0, K_OF1, K_OF2, K_OF3,
  K_LISTTYPE, K_SUBC, K_XTAB, K_VIEWRESULTS, K_TURNOFFHINT, K_FONTSZ, K_OPTSUSED, K_FOLDERVIEW,
  K_SIDEBYSIDE, K_COUNT
};
const char* const PREFIXES[K_COUNT] = {
    "Top=", "Left=", "NewFileNm=", "NFCombo0=", "NFCombo1=", "NFCombo2=", "NFCombo3=",
    "OldFileNm=", "OFCombo0=", "OFCombo1=", "OFCombo2=", "OFCombo3=", "ListType=", "SubC=",
    "XTab=", "ViewResults=", "TurnOffHint=", "FontSz=", "OptsUsed=", "FolderView=", "SideBySide="};



// A whole number that fits an int: optional sign and decimal digits only.
std::optional<int> WholeNumber(const QString& v) {
  bool ok = false;
  const int n = v.toInt(&ok, 10);
  if (!ok || v.trimmed() != v) return std::nullopt;
  return n;
}

// The folder window's size as "WIDTHxHEIGHT"; written only once the window
// has been used, so a settings file of a user who never compared folders
// stays as it was.
const QString FOLDERVIEW = QStringLiteral("FolderView");

std::optional<QSize> ParseSize(const QString& v) {
  const QStringList wh = v.split(QLatin1Char('x'));
  if (wh.size() != 2) return std::nullopt;
  const auto w = WholeNumber(wh[0]);
  const auto h = WholeNumber(wh[1]);
  if (!w || !h || *w <= 0 || *h <= 0) return std::nullopt;
  return QSize(*w, *h);
}

bool OnSomeScreen(const QRect& r) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.isEmpty()) return true;  // nothing to judge by
  for (const QScreen* s : screens)
    if (s->geometry().intersects(r)) return true;
  return false;
}

void FillHistory(QComboBox* box, const std::array<QString, HISTORY_READ>& entries, const QString& text) {
  for (const QString& entry : entries)
    if (!entry.isEmpty()) box->addItem(entry);
  box->setEditText(text);
}

}  // namespace

QString TForm1::SettingsFileName() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
  return base + QStringLiteral("/WyKvex16/WyKvex16.ini");
}

// When the settings file exists, applies each of its lines by the
// first matching key prefix (case-insensitive), restores up to four history
// entries per name box, and rebuilds the options text from OptsUsed; a
// position that is not a whole number or lies off every screen is ignored.
void TForm1::ReadSettings() {
  const KvProfile ini(SettingsFileName());
  if (!ini.Exists()) return;

  std::optional<int> top, left;
  QString newName, oldName;
  std::array<QString, HISTORY_READ> nfEntries, ofEntries;
  QString rebuilt;
  bool hintsOff = false;

  for (const QString& line : ini.ReadSectionValues(SECTION)) {
    int key = 0;
    while (key < K_COUNT && !line.startsWith(QLatin1String(PREFIXES[key]), Qt::CaseInsensitive)) ++key;
    if (key == K_COUNT) continue;
    const QString value = line.mid(qsizetype(qstrlen(PREFIXES[key])));
    switch (key) {
      case K_TOP: top = WholeNumber(value); break;
      case K_LEFT: left = WholeNumber(value); break;
      case K_NEWFILE: newName = value; break;
      case K_NF0: case K_NF1: case K_NF2: case K_NF3: nfEntries[key - K_NF0] = value; break;
      case K_OLDFILE: oldName = value; break;
      case K_OF0: case K_OF1: case K_OF2: case K_OF3: ofEntries[key - K_OF0] = value; break;
      case K_LISTTYPE: ui->MnCbListType->setEditText(value); break;
      case K_SUBC: ui->PrEdSubC->setText(value.left(1)); break;
      case K_XTAB: ui->PrCbXTab->setEditText(value.left(1)); break;
      case K_VIEWRESULTS: ui->MnCkViewResults->setChecked(value.startsWith(QLatin1Char('1'))); break;
      case K_TURNOFFHINT: hintsOff = value.startsWith(QLatin1Char('1')); break;
      case K_FONTSZ: FontSizeText = value.left(2); break;
      case K_OPTSUSED: rebuilt += ParseOptsUsed(value); break;
      case K_FOLDERVIEW:
        if (const auto sz = ParseSize(value)) FolderViewSize = *sz;
        break;
      case K_SIDEBYSIDE: SideBySideView = value.startsWith(QLatin1Char('1')); break;
      default: break;
    }
  }

  // File names keep their case: this system's file names are case-sensitive.
  FillHistory(ui->MnCbNewFileNm, nfEntries, newName);
  FillHistory(ui->MnCbOldFileNm, ofEntries, oldName);
  ui->MnCkTurnOffHint->setChecked(hintsOff);

  const QPoint at(left.value_or(pos().x()), top.value_or(pos().y()));
  if (OnSomeScreen(QRect(at, size()))) move(at);

  while (rebuilt.endsWith(QLatin1Char(' '))) rebuilt.chop(1);
  ui->MnlblOptsUsed->setText(rebuilt.isEmpty() ? QStringLiteral("None") : rebuilt);
  NormaliseSubChar();
}

// Replaces the section WyKvex16 by the current state, keys in
// their fixed order, every history entry included; false when the file
// cannot be written.
bool TForm1::WriteSettings() {
  QList<QPair<QString, QString>> keys;
  auto put = [&keys](const QString& k, const QString& v) { keys.append({k, v}); };
  auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
  put(QStringLiteral("Top"), QString::number(pos().y()));
  put(QStringLiteral("Left"), QString::number(pos().x()));
  put(QStringLiteral("NewFileNm"), ui->MnCbNewFileNm->currentText());
  for (int i = 0; i < ui->MnCbNewFileNm->count(); ++i)
    put(QStringLiteral("NFCombo%1").arg(i), ui->MnCbNewFileNm->itemText(i));
  put(QStringLiteral("OldFileNm"), ui->MnCbOldFileNm->currentText());
  for (int i = 0; i < ui->MnCbOldFileNm->count(); ++i)
    put(QStringLiteral("OFCombo%1").arg(i), ui->MnCbOldFileNm->itemText(i));
  put(QStringLiteral("ListType"), ui->MnCbListType->currentText());
  put(QStringLiteral("ViewResults"), flag(ui->MnCkViewResults->isChecked()));
  put(QStringLiteral("SubC"), ui->PrEdSubC->text());
  put(QStringLiteral("XTab"), ui->PrCbXTab->currentText());
  put(QStringLiteral("TurnOffHint"), flag(ui->MnCkTurnOffHint->isChecked()));
  put(QStringLiteral("OptsUsed"), ui->MnlblOptsUsed->text());
  put(QStringLiteral("FontSz"), FontSizeText);
  if (FolderViewSize != FOLDERWINDOW_SIZE)
    put(FOLDERVIEW, QStringLiteral("%1x%2").arg(FolderViewSize.width()).arg(FolderViewSize.height()));
  // The viewer's side-by-side choice is written only when made, so that the
  // file of a user who keeps the listing stays as it always was.
  if (SideBySideView) put(QStringLiteral("SideBySide"), flag(true));
  return KvProfile(SettingsFileName()).WriteSection(SECTION, keys);
}
