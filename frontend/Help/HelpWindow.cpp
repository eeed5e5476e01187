// The help window over the bundled HTML user guide.
#include "HelpWindow.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// The one help window of the program.
QPointer<THelpWindow>& HelpWindowSlot() {
  static QPointer<THelpWindow> window;
  return window;
}

constexpr int kHelpWidth = 720;
constexpr int kHelpHeight = 560;

}  // namespace

// The guide lives in a resource of the static UI library; the linker keeps
// it only when it is initialised explicitly (outside any namespace).
static void InitHelpResources() {
  static const bool initialised = [] {
    Q_INIT_RESOURCE(help);
    return true;
  }();
  (void)initialised;
}

QUrl THelpWindow::ContentsUrl() { return QUrl(QStringLiteral("qrc:/help/index.html")); }

THelpWindow* THelpWindow::Instance() { return HelpWindowSlot().data(); }

// A plain browser window over the guide.
THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(QStringLiteral("WyKorvex Help"));
  // The help window alone never keeps the program running.
  setAttribute(Qt::WA_QuitOnClose, false);
  browser_ = new QTextBrowser(this);
  browser_->setObjectName(QStringLiteral("HelpBrowser"));
  browser_->setOpenLinks(true);
  browser_->setOpenExternalLinks(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  resize(kHelpWidth, kHelpHeight);
}

// The contents page, scrolled to its top.
void THelpWindow::GoToContents() {
  browser_->setSource(ContentsUrl());
  browser_->verticalScrollBar()->setValue(0);
  browser_->horizontalScrollBar()->setValue(0);
}

// The help window is shown at the contents page, in front; the
// first call creates it next to the calling window.
void ShowHelpContents(QWidget* parent) {
  InitHelpResources();
  QPointer<THelpWindow>& slot = HelpWindowSlot();
  if (slot == nullptr) {
    slot = new THelpWindow();
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, slot.data(), &QObject::deleteLater);
    QWidget* anchor = parent != nullptr ? parent->window() : nullptr;
    if (anchor != nullptr) {
      QRect frame = slot->frameGeometry();
      frame.moveCenter(anchor->frameGeometry().center());
      slot->move(frame.topLeft());
    }
  }
  slot->GoToContents();
  slot->show();
  slot->raise();
  slot->activateWindow();
}
