// The main window TForm1: file names, listing type, preferences, the
// don't-process option, the compare launch and the settings kept between
// runs.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QPair>
#include <QSize>
#include <QWidget>

#include <array>
#include <memory>

class KvCommandBlock;
class QCheckBox;
class QProcess;
class QCloseEvent;
class QRadioButton;
class FolderWindow;
class TForm2;
class TForm3;

namespace Ui {
class Form1;
}

namespace kvfe {
// Caption of every message box and the program's name.
inline constexpr const char* PROGRAM_TITLE = "WyKvex16 Compare Program";
// Notebook pages in tab order.
enum Page { PAGE_MAIN = 0, PAGE_FILESELECT, PAGE_PREFERENCES, PAGE_DPOPTIONS, PAGE_ABOUT, PAGE_OVERVIEW };
}  // namespace kvfe

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  // Args: the front end's own command-line arguments without the program
  // name (first the new file, then the old file).
  explicit TForm1(const QStringList& Args, QWidget* parent = nullptr);
  ~TForm1() override;

  // The settings file: $XDG_CONFIG_HOME/WyKvex16/WyKvex16.ini, with
  // ~/.config standing in when the variable is unset or not absolute.
  static QString SettingsFileName();
  // The directory the temporary listing file is made in, and the message
  // given when it cannot be.
  static QString TempDirectory();
  static QString TempDirectoryMessage();

  // Opens the viewer on ResultList and returns when it is closed.
  void ViewResults();
  // True from the start of the engine until it has ended.
  bool EngineRunning() const { return engineRunning_; }
  // The cleanup before the program ends by a signal: a running engine is
  // stopped and the temporary listing file removed, unless the last capture
  // overflowed. The settings are not written. The caller ends the process.
  void EndBySignal();

  // Directory the engine program "kvexeng" is started from; the program's
  // own directory unless changed.
  QString ProgramDir;
  QString FontSizeText;          // print font size of the viewer, at most 2 characters
  QString TempListingName;       // the listing file every compare writes into
  QString TempPairsName;         // the side-by-side view's data file, made when first needed
  bool SideBySideView = false;   // the viewer opens on the side-by-side view
  bool KeepTempFile = false;     // the last capture overflowed: keep the listing file
  QList<QByteArray> ResultList;  // the last captured listing, one entry per line
  QString EngineOptions;         // option words of the last Start
  bool SkipOptionsRebuild = false;

  FolderWindow* FolderView = nullptr;  // the folder result window, made on first use
  QSize FolderViewSize;                // its size, kept in the settings file
  TForm2* Form2 = nullptr;  // the results viewer
  TForm3* Form3 = nullptr;  // the legend

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private slots:
  void MnButExitClick();
  void MnButBrowseClick();
  void MnbutCompareClick();
  void MnButViewResultsClick();
  void MnCkTurnOffHintClick();
  void MnShellDropPanel1DropFiles(const QStringList& Names, const QPoint& At);
  void AATabbedNotebook1Change(int CurrentTab, int NewTab, bool& AllowChange);
  void FsDirectoryListBox1Change();
  void FsFileListBox1Change(const QString& Name);
  void FsFilterComboBox1Change();
  void FsDriveComboBox1Change();
  void FsFileNameChange();
  void FsButUseAsNewClick();
  void FsButUseAsOldClick();
  void FsbutReturnClick();
  void PrButReturnClick();
  void PrButCancelClick();
  void PrButResetClick();
  void PrEdSubCExit();
  void DpButReturnClick();
  void AbButReturnClick();

 private:
  void FormCreate(const QStringList& Args);
  void ApplyTextColours();
  void FormClose();
  void ShowMessage(const QString& Text);
  void CreateTempListingFile();
  void SelectPage(int Page);

  // Options text and the controls it condenses.
  void BuildOptionsText();
  void NormaliseSubChar();
  QString ParseOptsUsed(const QString& Value);
  int DpItemIndex() const;
  void SetDpItemIndex(int Index);

  // Settings file.
  void ReadSettings();
  bool WriteSettings();

  // Compare launch, in the order of a Start's steps.
  struct StartBlock {
    std::unique_ptr<KvCommandBlock> Block;
    bool WithPairs = false;  // the command asks for the side-by-side data too
  };
  bool StartAllowed();
  QPair<QString, QString> TakeNames();
  bool CheckNames(const QString& NewName, const QString& OldName);
  StartBlock BuildCommandBlock(const QString& NewName, const QString& OldName);
  void CaptureResults(const QByteArray& EndMessage, bool WithPairs);
  void FinishStart();
  QString BuildEngineOptions() const;
  void UpdateNameHistory();
  bool RunEngine(const QString& Program, const QStringList& Arguments, const KvCommandBlock& Block);
  bool EnsurePairsFile();
  bool FetchPairsData();

  // Folder compare (both names folders).
  static bool IsFolderPair(const QString& NewName, const QString& OldName);
  void RunFolderCompare(const QString& NewDir, const QString& OldDir);
  void OpenFolderPair(const QByteArray& Rel);

  bool CheckSelectedFileName(QString& Name);
  void UseSelectedFile(bool AsNew);

  std::unique_ptr<Ui::Form1> ui;
  std::array<QCheckBox*, 11> prefByTag_{};  // preference boxes by tag
  std::array<QRadioButton*, 18> dpItems_{}; // don't-process items by index
  QHash<QWidget*, QString> hints_;          // the main page's hints
  bool engineRunning_ = false;
  QProcess* engine_ = nullptr;  // the engine while it runs
  QString dataWords_;  // the latest Start's names, listing type and options, for the side-by-side data alone
  bool tempRemoved_ = false;
  bool skipHistory_ = false;             // a pair opened from the folder window
  QPair<QString, QString> folderRoots_;  // the folders of the last folder compare
};
