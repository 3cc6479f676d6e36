/*
 * Sets up a sandbox in which GUI tests run a main window, and gives them helpers to drive and read
 * it. The constructor makes the host folders first, then points the fake platform, the registry
 * variable and the program files at them. Captions, Marks, EnabledFlags and Action go through
 * Form_, so StartForm must come before them. WaitUntil pumps the Qt event loop itself, while
 * WhenModal leaves a timer for whichever loop runs next.
 */
#include "guifixture.h"

#include <QAction>
#include <QElapsedTimer>
#include <QThread>

#include "runs/recyclebin.h"

namespace tidro::test {

TMainFormTest::TMainFormTest() {
  Box.MakeDir("c/data");
  Box.MakeDir("prog");
  Box.MakeDir("registry");
  // The registry of this test is its own.
  qputenv("TIDRO_REGISTRY", QByteArray::fromStdString(Box.Path("registry")));
  Platform.AddDrive('C', TDriveType::Fixed, Box.Path("c"));
  Platform.SetTempPath(std::string("C:\\temp\\"));
  Platform.SetInternetCachePath(std::nullopt);
  Platform.SetWindowsPath(std::nullopt);
  Platform.SetThumbnailCachePath(std::string("C:\\home\\.cache\\thumbnails\\"));
  Files = TProgramFiles::ForProgram(Box.Path("prog/tidro"));
}

TMainFormTest::~TMainFormTest() {
  DestroyForm();
}

TMainForm& TMainFormTest::StartForm(const std::vector<std::string>& Args) {
  // Without this the new window would be built while the old one still existed, because
  // make_unique runs before the assignment releases it.
  DestroyForm();
  Form_ = std::make_unique<TMainForm>(Context(), Args, TAboutInfo{});
  return *Form_;
}

void TMainFormTest::DestroyForm() {
  Form_.reset();
}

void TMainFormTest::WriteList(const std::string& HostPath,
                              std::vector<std::unique_ptr<TJunkFileObj>> Types) {
  SaveList(Platform, HostPath, Types);
}

std::unique_ptr<TJunkFileObj> TMainFormTest::MakeType(const std::string& Name, bool Enabled,
                                                      int Method, const std::string& Folder,
                                                      const std::string& Specs) {
  return TJunkFileObj::CreateFromTexts(Name, Enabled, Method, Folder, Specs, "", 0);
}

std::vector<std::string> TMainFormTest::Captions() {
  std::vector<std::string> out;
  for (int row = 0; row < Form_->RowCount(); ++row)
    out.push_back(Form_->RowCaption(row));
  return out;
}

std::vector<bool> TMainFormTest::Marks() {
  std::vector<bool> out;
  for (int row = 0; row < Form_->RowCount(); ++row)
    out.push_back(Form_->RowChecked(row));
  return out;
}

std::vector<bool> TMainFormTest::EnabledFlags() {
  std::vector<bool> out;
  for (int row = 0; row < Form_->RowCount(); ++row)
    out.push_back(Form_->RowType(row)->Enabled);
  return out;
}

void TMainFormTest::DisableRecycleBin() {
  TBinSettings bytes = DefaultBinSettings();
  bytes[kBinGlobalPercentOffset] = 0;
  bytes[kBinGlobalPercentOffset + 1] = 0;
  // Building the string from a range keeps the zero bytes; a C string would end at the first one.
  Platform.RegWriteBinary(TRegRoot::LocalMachine, kBitBucketKey, kPurgeInfoValue,
                          std::string(bytes.begin(), bytes.end()));
}

QAction* TMainFormTest::Action(const char* Name) {
  auto* action = Form_->findChild<QAction*>(QString::fromLatin1(Name));
  // A fatal assertion cannot be used in a function that returns a value, so a missing action
  // records a failure and null reaches the caller.
  EXPECT_NE(action, nullptr) << Name;
  return action;
}

void TMainFormTest::WaitUntil(const std::function<bool()>& Done) {
  QElapsedTimer timer;
  timer.start();
  while (!Done() && timer.elapsed() < 60000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  // Done is evaluated once more here, so it must bear repeated calls. A failure leaves only this
  // function; the calling test goes on.
  ASSERT_TRUE(Done()) << "the program did not get there";
}

// Call this before the command that opens the window: that command blocks in an event loop of its
// own, where this timer still ticks.
void WhenModal(const std::function<void(QWidget*)>& Act) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, Act] {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
      // Stopped before Act runs, so that events handled inside Act cannot tick the timer and call
      // Act a second time.
      timer->stop();
      timer->deleteLater();
      Act(modal);
    }
  });
  timer->start();
}

}  // namespace tidro::test
