#include "Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QShortcut>
#include <QStyle>
#include <QTemporaryFile>

#include "FileNames/AbsoluteName.h"
#include "ReadableColour/ReadableColour.h"
#include "FolderWindow.h"
#include "Help/HelpWindow.h"
#include "SbsSwitch.h"
#include "Unit3.h"
#include "Vlbshow.h"
#include "ui_Unit1.h"

using namespace kvfe;

namespace {
// Designed position of the main window, used when the settings give none.
constexpr int DESIGN_LEFT = 180;
constexpr int DESIGN_TOP = 157;
// Client size of the main window, which cannot be resized.
constexpr int CLIENT_WIDTH = 484;
constexpr int CLIENT_HEIGHT = 336;
// The window's designed text colour (labels, boxes and buttons).
const QColor DESIGN_TEXT_COLOUR(0, 0, 255);
// The temporary directory when the environment names none.
constexpr const char* DEFAULT_TEMP_DIR = "/tmp";
}  // namespace

TForm1::TForm1(const QStringList& Args, QWidget* parent) : QWidget(parent), ui(new Ui::Form1) {
  ui->setupUi(this);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(CLIENT_WIDTH, CLIENT_HEIGHT);

  prefByTag_ = {ui->PrCkIcas, ui->PrCkRovr, ui->PrCkFmvl, ui->PrCkXdpl, ui->PrCkApnd, ui->PrCkMx80,
                ui->PrCkLorl, ui->PrCkNoss, ui->PrCkIeof, ui->PrCkSubC, ui->PrCkXTab};
  dpItems_ = {ui->DpRbNone, ui->DpRbDsem, ui->DpRbDrem, ui->DpRbDblk, ui->DpRbDdlc,
              ui->DpRbDcpp, ui->DpRbDvbc, ui->DpRbDvfs, ui->DpRbDvfc, ui->DpRbDpds,
              ui->DpRbDpyt, ui->DpRbDshl, ui->DpRbDsql, ui->DpRbDlua, ui->DpRbDxml,
              ui->DpRbDcfm, ui->DpRbDtex, ui->DpRbDauto};
  for (QWidget* w : std::initializer_list<QWidget*>{
           ui->MnLblNF, ui->MnLblOF, ui->MnLblListType, ui->MnLblOptsU, ui->MnEdPanStatus,
           ui->MnCkTurnOffHint, ui->MnCkViewResults, ui->MnButViewResults, ui->MnButBrowse,
           ui->MnbutCompare, ui->MnButExit})
    hints_.insert(w, w->toolTip());

  // Typed names stay exactly as typed: no completion that could change them.
  ui->MnCbNewFileNm->setCompleter(nullptr);
  ui->MnCbOldFileNm->setCompleter(nullptr);
  ui->MnShellDropPanel1->RefuseChildDrops();

  // Return is the default button of the Dp Options page.
  for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
    auto* sc = new QShortcut(QKeySequence(key), ui->TabDpOptions);
    sc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(sc, &QShortcut::activated, ui->DpButReturn, &QPushButton::click);
  }

  QStyle* st = style();
  ui->MnbutCompare->setIcon(st->standardIcon(QStyle::SP_MediaPlay));
  ui->MnButExit->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));
  ui->MnButBrowse->setIcon(st->standardIcon(QStyle::SP_DirOpenIcon));
  ui->MnButViewResults->setIcon(st->standardIcon(QStyle::SP_FileDialogContentsView));
  for (QPushButton* b : {ui->FsbutReturn, ui->PrButReturn, ui->DpButReturn, ui->AbButReturn})
    b->setIcon(st->standardIcon(QStyle::SP_ArrowBack));
  ui->PrButCancel->setIcon(st->standardIcon(QStyle::SP_DialogCancelButton));
  ui->DpButCancel->setIcon(st->standardIcon(QStyle::SP_DialogCancelButton));
  ui->PrButReset->setIcon(st->standardIcon(QStyle::SP_DialogResetButton));
  ui->AbImage->setPixmap(st->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(48, 48));

  // The File Select page starts in the current directory, listing all files.
  ui->FsFileListBox1->SetMask(PatternOfFilterEntry(ui->FsFilterComboBox1->currentText()));
  ui->FsDirectoryListBox1->SetDirectory(QDir::currentPath());
  ui->FsFileName->setText(QStringLiteral("*"));

  ApplyTextColours();
  FormCreate(Args);

  // The viewer reads the listing type and MX80 of this window, handed to it
  // here rather than looked up among the open windows.
  Form2 = new TForm2({[this] { return ui->MnCbListType->currentText(); }, [this] { return ui->PrCkMx80->isChecked(); }},
                     this);
  Form3 = new TForm3(Form2);  // a child of the viewer, so it stays usable while the viewer is modal
  Form2->SetLegend(Form3);
  Form2->SideBySide()->FetchData = [this] { return FetchPairsData(); };
  Form2->SideBySide()->DataFile = [this] { return TempPairsName; };
}

TForm1::~TForm1() {
  if (!tempRemoved_ && !KeepTempFile && !TempListingName.isEmpty()) QFile::remove(TempListingName);
  if (!tempRemoved_ && !TempPairsName.isEmpty()) QFile::remove(TempPairsName);
}

// Prepares every piece of state the window needs before it is
// first shown: caption, settings, start page, temporary listing file, status
// line, and the file names given on the command line.
void TForm1::FormCreate(const QStringList& Args) {
  setWindowTitle(QStringLiteral("WyKorvex (16 Bit Version) Compare Program"));
  ProgramDir = QCoreApplication::applicationDirPath();
  FontSizeText = QStringLiteral("10");
  FolderViewSize = FOLDERWINDOW_SIZE;
  move(DESIGN_LEFT, DESIGN_TOP);
  ReadSettings();

  SkipOptionsRebuild = true;
  SelectPage(PAGE_MAIN);
  SkipOptionsRebuild = false;

  CreateTempListingFile();

  KeepTempFile = false;
  ResultList.clear();
  ui->MnButViewResults->setEnabled(false);
  ui->MnEdPanStatus->setText(
      QStringLiteral("    Enter file names, set options, then press Start Compare Button"));
  if (TempListingName.isEmpty()) {
    // Every compare needs the listing file: say so now, and keep saying it
    // on the status line, rather than let the first Start fail obscurely.
    ui->MnEdPanStatus->setText(TempDirectoryMessage());
    ShowMessage(TempDirectoryMessage());
  }

  // Names from the command line are relative to the directory the program
  // was started in: keep them absolute, as every kept name is.
  if (!Args.isEmpty()) ui->MnCbNewFileNm->setEditText(KeptName(Args.at(0)));
  if (Args.size() >= 2) ui->MnCbOldFileNm->setEditText(KeptName(Args.at(1)));
}

// The system's temporary directory: TMPDIR when it is set and not
// empty, else /tmp; made absolute, links resolved when it exists.
QString TForm1::TempDirectory() {
  QString dir = qEnvironmentVariable("TMPDIR");
  if (dir.isEmpty()) dir = QString::fromLatin1(DEFAULT_TEMP_DIR);
  const QFileInfo info(dir);
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Creates the empty, owner-only listing file "Kvx..." in the
// temporary directory and names it in TempListingName; leaves the name
// empty when that directory is missing or refuses the file. Never falls
// back to another directory: the user named this one.
void TForm1::CreateTempListingFile() {
  TempListingName.clear();
  const QString dir = TempDirectory();
  if (!QFileInfo(dir).isDir()) return;
  QTemporaryFile temp(dir + QStringLiteral("/KvxXXXXXX"));
  temp.setAutoRemove(false);
  if (temp.open()) TempListingName = QFileInfo(temp.fileName()).absoluteFilePath();
}

QString TForm1::TempDirectoryMessage() {
  return QStringLiteral("The temporary directory \"%1\" is missing or cannot be written, so no "
                        "compare can be run. Point TMPDIR at a writable directory and restart.")
      .arg(TempDirectory());
}

// Saves the settings, drops the result list and removes the
// temporary listing file unless the last capture overflowed.
void TForm1::FormClose() {
  // A relative name typed but never started with is kept absolute as well;
  // any other text is saved as it stands.
  for (QComboBox* box : {ui->MnCbNewFileNm, ui->MnCbOldFileNm}) box->setEditText(KeptName(box->currentText()));
  if (!WriteSettings()) ShowMessage(QStringLiteral("Unable to write to %1").arg(SettingsFileName()));
  ResultList.clear();
  if (!KeepTempFile && !TempListingName.isEmpty()) QFile::remove(TempListingName);
  if (!TempPairsName.isEmpty()) QFile::remove(TempPairsName);
  tempRemoved_ = true;
}

// Stops the engine first, so that it cannot create the listing
// file again after it is removed.
void TForm1::EndBySignal() {
  if (engine_ != nullptr) {
    engine_->kill();
    engine_->waitForFinished();
  }
  if (!tempRemoved_ && !KeepTempFile && !TempListingName.isEmpty()) QFile::remove(TempListingName);
  tempRemoved_ = true;
}

// The designed blue of labels, box texts and button captions, made
// readable on the window, base and button colours of the current scheme;
// the palette is set only when a colour changes, so the change it causes
// ends here.
void TForm1::ApplyTextColours() {
  QPalette colours = palette();
  bool changed = false;
  const std::pair<QPalette::ColorRole, QPalette::ColorRole> roles[] = {
      {QPalette::WindowText, QPalette::Window}, {QPalette::Text, QPalette::Base}, {QPalette::ButtonText, QPalette::Button}};
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    for (const auto& [text, background] : roles) {
      const QColor shown = ReadableOn(DESIGN_TEXT_COLOUR, colours.color(group, background));
      if (colours.color(group, text) == shown) continue;
      colours.setColor(group, text, shown);
      changed = true;
    }
  }
  if (changed) setPalette(colours);
}

void TForm1::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) ApplyTextColours();
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (engineRunning_) {  // the capture after the engine needs this window intact
    QApplication::beep();
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

void TForm1::ShowMessage(const QString& Text) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(PROGRAM_TITLE), Text, QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("KvMessage"));
  box.exec();
}

void TForm1::SelectPage(int Page) { ui->AATabbedNotebook1->setCurrentIndex(Page); }

// ---- Main page ------------------------------------------------------------------

void TForm1::MnButExitClick() {
  if (engineRunning_) {
    QApplication::beep();
    return;
  }
  close();
}

void TForm1::MnButBrowseClick() { SelectPage(PAGE_FILESELECT); }

void TForm1::MnButViewResultsClick() {
  if (engineRunning_) {
    QApplication::beep();
    return;
  }
  ViewResults();
}

void TForm1::MnCkTurnOffHintClick() {
  const bool off = ui->MnCkTurnOffHint->isChecked();
  for (auto it = hints_.cbegin(); it != hints_.cend(); ++it)
    it.key()->setToolTip(off ? QString() : it.value());
}

// Two or more names fill both boxes from the first two; one name
// goes to the new-file box when dropped above the old-file box's top edge,
// else to the old-file box. Names keep their case (file names on this
// system are case-sensitive), are made absolute and are not checked.
void TForm1::MnShellDropPanel1DropFiles(const QStringList& Names, const QPoint& At) {
  if (Names.size() >= 2) {
    ui->MnCbNewFileNm->setEditText(KeptName(Names.at(0)));
    ui->MnCbOldFileNm->setEditText(KeptName(Names.at(1)));
  } else if (Names.size() == 1) {
    const int oldTop = ui->MnCbOldFileNm->mapTo(ui->MnShellDropPanel1, QPoint(0, 0)).y();
    (At.y() < oldTop ? ui->MnCbNewFileNm : ui->MnCbOldFileNm)->setEditText(KeptName(Names.at(0)));
  }
}

// ---- Notebook ---------------------------------------------------------------------

// Decides a pending page change. The OverView tab opens the help
// and keeps the current page; a pending Cancel lets one change pass without
// rebuilding; leaving Preferences or Dp Options rebuilds the options text;
// entering File Select brings the browser to the new file's file system.
void TForm1::AATabbedNotebook1Change(int CurrentTab, int NewTab, bool& AllowChange) {
  if (NewTab == PAGE_OVERVIEW) {
    ShowHelpContents(this);
    AllowChange = false;
    return;
  }
  if (SkipOptionsRebuild) {
    SkipOptionsRebuild = false;
    return;
  }
  if ((CurrentTab == PAGE_PREFERENCES || CurrentTab == PAGE_DPOPTIONS) && NewTab != CurrentTab)
    BuildOptionsText();
  if (NewTab == PAGE_FILESELECT) {
    KvDirectoryList* dirs = ui->FsDirectoryListBox1;
    const QString root = ui->FsDriveComboBox1->RootOf(ui->MnCbNewFileNm->currentText());
    if (root.isEmpty()) {
      ui->FsLblDirPath->setText(dirs->Directory());
    } else if (root != ui->FsDriveComboBox1->RootOf(dirs->Directory())) {
      // Another file system: the browser moves to its root, as selecting a
      // drive would; one that cannot be read leaves the browser where it is.
      if (!dirs->SetDirectory(root)) ui->FsLblDirPath->setText(dirs->Directory());
    }
  }
}

// ---- File Select page -------------------------------------------------------------

void TForm1::FsDirectoryListBox1Change() {
  const QString dir = ui->FsDirectoryListBox1->Directory();
  ui->FsFileListBox1->SetDirectory(dir);
  ui->FsLblDirPath->setText(dir);
  ui->FsDriveComboBox1->ShowDrive(ui->FsDriveComboBox1->RootOf(dir));
}

void TForm1::FsFileListBox1Change(const QString& Name) { ui->FsFileName->setText(Name); }

void TForm1::FsFilterComboBox1Change() {
  ui->FsFileListBox1->SetMask(PatternOfFilterEntry(ui->FsFilterComboBox1->currentText()));
}

void TForm1::FsDriveComboBox1Change() {
  KvDirectoryList* dirs = ui->FsDirectoryListBox1;
  if (!dirs->SetDirectory(ui->FsDriveComboBox1->Drive())) {
    QApplication::beep();  // not readable: stay where we are
    ui->FsDriveComboBox1->ShowDrive(ui->FsDriveComboBox1->RootOf(dirs->Directory()));
  }
}

void TForm1::FsFileNameChange() {
  if (ui->FsFileName->text().contains(QLatin1Char('*'))) ui->FsFileName->clear();
}

// Repairs a name that starts with a doubled "/" (the root directory
// followed by the added separator) and accepts it when it is not empty, holds
// no "*" and names an existing file; otherwise says so and returns false.
bool TForm1::CheckSelectedFileName(QString& Name) {
  if (Name.size() > 2 && Name.at(0) == QLatin1Char('/') && Name.at(1) == QLatin1Char('/'))
    Name.remove(0, 1);
  if (!Name.isEmpty() && !Name.contains(QLatin1Char('*')) && QFileInfo(Name).isFile()) return true;
  ShowMessage(QStringLiteral("The File name \"") + Name +
              QStringLiteral("\" is not a valid file name.  Re-enter or cancel"));
  return false;
}

void TForm1::UseSelectedFile(bool AsNew) {
  QString name = AbsoluteName(ui->FsDirectoryListBox1->Directory()) + QLatin1Char('/') + ui->FsFileName->text();
  if (CheckSelectedFileName(name)) (AsNew ? ui->MnCbNewFileNm : ui->MnCbOldFileNm)->setEditText(name);
}

void TForm1::FsButUseAsNewClick() { UseSelectedFile(true); }
void TForm1::FsButUseAsOldClick() { UseSelectedFile(false); }
void TForm1::FsbutReturnClick() { SelectPage(PAGE_MAIN); }

// ---- Preferences, Dp Options, About -----------------------------------------------

void TForm1::PrButReturnClick() { SelectPage(PAGE_MAIN); }

void TForm1::PrButCancelClick() {
  SkipOptionsRebuild = true;
  SelectPage(PAGE_MAIN);
}

void TForm1::PrButResetClick() {
  for (QCheckBox* box : prefByTag_) box->setChecked(false);
}

void TForm1::PrEdSubCExit() { NormaliseSubChar(); }
void TForm1::DpButReturnClick() { PrButReturnClick(); }
void TForm1::AbButReturnClick() { SelectPage(PAGE_MAIN); }
