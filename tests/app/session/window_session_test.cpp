// One session with the converter's window as a user has it: a real X server
// with a window manager (tests/app/session/run-window-session.sh starts both),
// the program's own start, the real file picker, real PDFs converted by the
// real engine. Along the way each hint, pop-up and dialog is photographed
// and checked against where the X server says things are, which is what the
// user sees, not what Qt believes.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/conversion_document.h"
#include "app/ui/balloon_tip.h"
#include "app/ui/book_details_dialog.h"
#include "app/ui/converter_app.h"
#include "app/ui/custom_combo_box.h"
#include "app/ui/main_dialog.h"
#include "app/ui/page_preview.h"
#include "app/ui/page_range_list_box.h"
#include "app/ui/success_dialog.h"
#include "engine/conversion.h"
#include "pdf_builder.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace app::ui {
namespace {

// --- What the X server says ---------------------------------------------------

xcb_connection_t* Connection() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

xcb_window_t Root() { return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root; }

// Where the window's own area starts on the screen, as the server has it.
QPoint ServerPosition(const QWidget* window) {
  xcb_connection_t* connection = Connection();
  // The native window of now: the widget's own id may name one Qt has since
  // made anew.
  const auto id = static_cast<xcb_window_t>(window->windowHandle() ? window->windowHandle()->winId() : window->winId());
  xcb_generic_error_t* error = nullptr;
  xcb_translate_coordinates_reply_t* reply =
      xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, id, Root(), 0, 0), &error);
  if (!reply) {
    ADD_FAILURE() << "the X server does not know window " << id << " of " << window->metaObject()->className()
                  << (error ? ": error " + std::to_string(error->error_code) : std::string());
    free(error);
    return QPoint(-100000, -100000);
  }
  const QPoint position(reply->dst_x, reply->dst_y);
  free(reply);
  return position;
}

QSize ServerSize(const QWidget* window) {
  xcb_connection_t* connection = Connection();
  const auto id = static_cast<xcb_window_t>(window->windowHandle()->winId());
  xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
  if (!reply) return QSize();
  const QSize size(reply->width, reply->height);
  free(reply);
  return size;
}

// A point of a widget on the screen, as the server has it.
QPoint ServerPoint(const QWidget* widget, const QPoint& point) {
  return ServerPosition(widget->window()) + widget->mapTo(widget->window(), point);
}

QRect ServerRect(const QWidget* widget) { return QRect(ServerPoint(widget, QPoint(0, 0)), widget->size()); }

xcb_atom_t Atom(const char* name) {
  xcb_connection_t* connection = Connection();
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, strlen(name), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  free(reply);
  return atom;
}

// Asks the window manager to size the window, as a user dragging its corner
// has it do; the window manager decides, by the window's size hints.
void AskWindowManagerToResize(const QWidget* window, QSize size) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = static_cast<xcb_window_t>(window->windowHandle()->winId());
  message.type = Atom("_NET_MOVERESIZE_WINDOW");
  // Width and height given, from a pager-like source; the place stays.
  message.data.data32[0] = (1u << 10) | (1u << 11) | (2u << 12);
  message.data.data32[3] = static_cast<uint32_t>(size.width());
  message.data.data32[4] = static_cast<uint32_t>(size.height());
  xcb_send_event(Connection(), 0, Root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(Connection());
}

bool WindowManagerRuns() {
  xcb_connection_t* connection = Connection();
  const char name[] = "_NET_SUPPORTING_WM_CHECK";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
  if (!atom || atom->atom == XCB_ATOM_NONE) {
    free(atom);
    return false;
  }
  xcb_get_property_reply_t* property = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, Root(), atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
  const bool runs = property && xcb_get_property_value_length(property) > 0;
  free(property);
  free(atom);
  return runs;
}

// --- The session ---------------------------------------------------------------

// Runs `work` from the event loop once the caller has returned.
void Later(std::function<void()> work) { QTimer::singleShot(0, qApp, std::move(work)); }

std::string TextPdf(const std::vector<std::string>& page_texts) {
  std::vector<std::string> contents;
  for (const std::string& text : page_texts) contents.push_back("BT /F1 12 Tf 10 50 Td (" + text + ") Tj ET");
  return pdfl_test::PagesPdf(contents, "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
}

template <typename T>
T* Shown() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* found = qobject_cast<T*>(widget); found && found->isVisible()) return found;
  }
  return nullptr;
}

// Steps run one after another from the event loop, also inside the modal
// loops of the dialogs they open; each waits for its condition, at most 30 s.
// An action that opens a modal loop does so through Later, so that the
// action itself has ended before the next step looks.
class Script : public QObject {
 public:
  struct Step {
    std::string name;
    std::function<bool()> ready;
    std::function<void()> act;
  };
  void Add(std::string name, std::function<bool()> ready, std::function<void()> act) {
    steps_.push_back({std::move(name), std::move(ready), std::move(act)});
  }
  void Start() {
    timer_.setInterval(50);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    clock_.start();
    timer_.start();
  }
  bool finished() const { return next_ >= steps_.size(); }
  const std::string& failed_step() const { return failed_; }

 private:
  void Tick() {
    if (running_ || finished()) return;
    Step& step = steps_[next_];
    if (!step.ready()) {
      if (clock_.elapsed() > 30000) {
        failed_ = step.name;
        ADD_FAILURE() << "the session waited in vain for: " << step.name;
        timer_.stop();
        // Let the program end rather than hang.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
          if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) dialog->done(0);
        }
      }
      return;
    }
    ++next_;
    clock_.restart();
    running_ = true;
    step.act();
    running_ = false;
  }

  std::vector<Step> steps_;
  size_t next_ = 0;
  bool running_ = false;
  std::string failed_;
  QTimer timer_;
  QElapsedTimer clock_;
};

class WindowSession : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* shots = std::getenv("SESSION_SHOTS");
    shots_ = shots ? shots : ".";
    platform::CreateDirectories(shots_);
  }
  void Photograph(const std::string& name) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->grabWindow(0).save(QString::fromStdString(shots_ + "/" + name + ".png")));
  }
  // A hint's stem ends in the middle of its control, on the screen.
  void ExpectHintAt(const QWidget* control, const char* title) {
    CBalloonMsgWnd* hint = CurrentBalloonTip();
    ASSERT_NE(hint, nullptr) << title;
    EXPECT_EQ(hint->title(), title);
    const QPoint tip = ServerPosition(hint) + hint->StemTip();
    const QPoint centre = ServerPoint(control, control->rect().center());
    EXPECT_LE((tip - centre).manhattanLength(), 2) << title << ": tip " << tip.x() << "," << tip.y() << " control "
                                                   << centre.x() << "," << centre.y();
    // And not over the window's caption, which it would hide.
    const QWidget* window = control->window();
    EXPECT_GT(ServerPosition(hint).y(), ServerPosition(window).y() + 30) << title;
  }
  // A dialog stands over the window it belongs to, not in a corner.
  void ExpectCentredOverMainWindow(const QWidget* dialog, const QWidget* main) {
    const QPoint dialog_centre = ServerRect(dialog).center();
    const QPoint main_centre = ServerRect(main).center();
    EXPECT_LE((dialog_centre - main_centre).manhattanLength(), 60)
        << dialog->metaObject()->className() << " at " << dialog_centre.x() << "," << dialog_centre.y()
        << ", window at " << main_centre.x() << "," << main_centre.y() << "; Qt has the window at "
        << main->geometry().x() << "," << main->geometry().y() << ", its mapToGlobal "
        << main->mapToGlobal(QPoint(0, 0)).x() << "," << main->mapToGlobal(QPoint(0, 0)).y();
  }

  std::string shots_;
};

TEST_F(WindowSession, AddFilesConvertThemAndEveryHintPointsWhereItShould) {
  int argc = 1;
  char name[] = "OrvantPdfConverter";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run through run-window-session.sh, which starts an X server";
  ASSERT_TRUE(WindowManagerRuns()) << "no window manager runs on the display";

  platform::TempFolder home;
  const std::string pdfs = home.path() + "/pdfs";
  ASSERT_TRUE(platform::CreateDirectories(pdfs) && platform::CreateDirectories(home.path() + "/documents"));
  ASSERT_TRUE(platform::WriteFileAtomic(pdfs + "/alpha.pdf", TextPdf({"Alpha page one", "Alpha page two"})));
  ASSERT_TRUE(platform::WriteFileAtomic(pdfs + "/bravo.pdf", TextPdf({"Bravo only page"})));
  setenv("XDG_CONFIG_HOME", (home.path() + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home.path() + "/data").c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", (home.path() + "/documents").c_str(), 1);
  SetConversionDocumentFactory([] { return engine::CreateRealConversionDocument(); });

  COrvantPdfConverterDlg* main = nullptr;
  int book_details_seen = 0;
  QStringList converted;
  Script script;
  script.Add("the window and its first hint",
             [&] {
               main = Shown<COrvantPdfConverterDlg>();
               return main && main->windowHandle() && main->windowHandle()->isExposed() && CurrentBalloonTip();
             },
             [&] {
               // The window manager places the window after it is shown:
               // give it a moment, then look where things are.
               QTest::qWait(500);
               Photograph("1-step-1-hint");
               ExpectHintAt(main->Control(kIdAddFile), "Step 1: Select files to convert");
               Later([&] { QTest::mouseClick(main->Control(kIdAddFile), Qt::LeftButton); });  // opens the picker
             });
  script.Add("the file picker", [] { return Shown<QFileDialog>() != nullptr; },
             [&] {
               QFileDialog* picker = Shown<QFileDialog>();
               QTest::qWait(300);
               Photograph("2-file-picker");
               ExpectCentredOverMainWindow(picker, main);
               picker->setDirectory(QString::fromStdString(pdfs));
               auto* name_edit = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
               ASSERT_NE(name_edit, nullptr);
               name_edit->setText(QStringLiteral("\"alpha.pdf\" \"bravo.pdf\""));
               QTest::keyClick(name_edit, Qt::Key_Return);
             });
  script.Add("the files listed and the second hint",
             [&] {
               return !Shown<QFileDialog>() && main->file_list()->count() == 2 && CurrentBalloonTip() &&
                      CurrentBalloonTip()->title().startsWith("Step 2");
             },
             [&] {
               QTest::qWait(300);
               Photograph("3-step-2-hint");
               ExpectHintAt(main->Control(kIdConvert), "Step 2: Start converting");
               Later([&] { QTest::mouseClick(main->Control(kIdSelectOtherFormat), Qt::LeftButton); });
             });
  script.Add("the format list", [&] { return main->format_selector()->drop_down() != nullptr; },
             [&] {
               CListBoxDialog* list = main->format_selector()->drop_down();
               QTest::qWait(300);
               Photograph("4-format-list");
               const QPoint under = ServerPoint(main->format_selector(), QPoint(0, main->format_selector()->height()));
               EXPECT_EQ(ServerPosition(list), under);
               QTest::keyClick(list, Qt::Key_Escape);
             });
  script.Add("the format list closed", [&] { return main->format_selector()->drop_down() == nullptr; },
             [&] {
               EXPECT_TRUE(main->isVisible());  // the Escape went no further
               Later([&] { QTest::mouseClick(main->Control(kIdConvert), Qt::LeftButton); });
             });
  // EPUB asks for the book's details before each book, over the window.
  for (int book = 0; book < 2; ++book) {
    script.Add("the book details", [&] { return Shown<CBookDetailsDlg>() != nullptr; },
               [&] {
                 CBookDetailsDlg* details = Shown<CBookDetailsDlg>();
                 QTest::qWait(300);
                 if (++book_details_seen == 1) Photograph("5-book-details");
                 ExpectCentredOverMainWindow(details, main);
                 details->accept();
               });
  }
  script.Add("the end of the run", [] { return Shown<CSuccessDlg>() != nullptr; },
             [&] {
               CSuccessDlg* success = Shown<CSuccessDlg>();
               QTest::qWait(300);
               Photograph("6-run-ended");
               ExpectCentredOverMainWindow(success, main);
               converted = success->files();
               EXPECT_TRUE(success->failures().isEmpty());
               success->accept();
             });
  // The window grows when the user asks, and its list and preview with it.
  QSize asked;
  QPoint place;
  int list_height = 0;
  int close_from_right = 0;
  script.Add("the window idle again", [&] { return !Shown<CSuccessDlg>() && !main->busy(); },
             [&] {
               list_height = main->file_list()->height();
               close_from_right = ServerRect(main).right() - ServerRect(main->Control(kIdClose)).right();
               asked = main->size() + QSize(200, 120);
               place = ServerPosition(main);
               AskWindowManagerToResize(main, asked);
             });
  script.Add("the window grown", [&] { return ServerSize(main) == asked && main->size() == asked; },
             [&] {
               QTest::qWait(300);
               Photograph("7-window-grown");
               EXPECT_EQ(main->file_list()->height(), list_height + 120);
               EXPECT_EQ(ServerPosition(main), place);
               EXPECT_EQ(qobject_cast<QLabel*>(main->Control(kIdZoomLabel))->text(), main->preview()->ZoomLabel());
               EXPECT_EQ(ServerRect(main).right() - ServerRect(main->Control(kIdClose)).right(), close_from_right);
               Later([&] { QTest::mouseClick(main->Control(kIdClose), Qt::LeftButton); });
             });
  // Nothing but the script's own dialogs may come up: a message box would be
  // a failure the session did not expect.
  QTimer watch;
  QStringList unexpected;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* box = Shown<QMessageBox>()) {
      unexpected << box->text();
      box->done(QMessageBox::No);
    }
  });
  watch.start(100);
  script.Start();

  EXPECT_EQ(RunConverter(application, argc, argv), 0);
  EXPECT_TRUE(script.finished()) << "stopped at: " << script.failed_step();
  EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join("\n").toStdString();
  const QString documents = QString::fromStdString(home.path() + "/documents/");
  EXPECT_EQ(converted, QStringList({documents + "alpha.epub", documents + "bravo.epub"}));
  EXPECT_TRUE(platform::IsRegularFile(home.path() + "/documents/alpha.epub"));
  EXPECT_TRUE(platform::IsRegularFile(home.path() + "/documents/bravo.epub"));
  SetConversionDocumentFactory(nullptr);
}

}  // namespace
}  // namespace app::ui
