/*
 * Runs the taskbar progress against a real but private D-Bus daemon, so the signals can be checked
 * as a launcher would receive them. The progress bar drives a Win7TaskbarProgress on one
 * connection, the daemon routes its Update signals, and a listener on a second connection stores
 * them in order of arrival. Delivery needs the event loop, so expectations follow a WaitFor. The
 * last test uses an address with no bus behind it.
 */
#include "app/ui/taskbar_progress.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>

#include "app/ui/progress_bar.h"
#include "ui_test_support.h"

namespace app::ui {
namespace {

// Records the launcher-entry signals seen on a bus.
class LauncherListener : public QObject {
  Q_OBJECT
 public:
  // Both lists grow together, so one index in each refers to the same signal.
  QStringList uris;
  QList<QVariantMap> updates;

 public slots:
  // The parameter types must agree with the SLOT text given to connect, which Qt matches as a
  // string at run time.
  void Update(const QString& uri, const QVariantMap& properties) {
    uris << uri;
    updates << properties;
  }
};

// A session bus of the test's own, ended with the test.
class PrivateBus {
 public:
  PrivateBus() {
    // With --nofork the daemon stays this process's direct child, so the destructor can kill it;
    // --print-address=1 writes the bus address to standard output, where readLine picks it up.
    daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                   QStringLiteral("--print-address=1")});
    // If the daemon does not start or prints nothing within five seconds, the address stays empty,
    // and the test checks for that.
    if (daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(5000))
      address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
  ~PrivateBus() {
    daemon_.kill();
    // Waits for the exit, since a QProcess should not be destroyed while its program is still
    // running.
    daemon_.waitForFinished(5000);
  }
  const QString& address() const { return address_; }

 private:
  QProcess daemon_;
  QString address_;
};

// Handles events until the condition holds or five seconds have passed.
bool WaitFor(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // Asks once more, so a condition met by the last round of events still counts.
  return done();
}

TEST(TaskbarProgress, TheBarsProgressReachesTheLauncherEntry) {
  testing::TestApplication();
  PrivateBus bus;
  ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
  // Two separately named connections make the signals travel through the daemon.
  QDBusConnection sender = QDBusConnection::connectToBus(bus.address(), QStringLiteral("taskbar-sender"));
  QDBusConnection receiver = QDBusConnection::connectToBus(bus.address(), QStringLiteral("taskbar-receiver"));
  ASSERT_TRUE(sender.isConnected() && receiver.isConnected());
  LauncherListener listener;
  // The empty service and path accept the signal from any sender and object; interface and name
  // alone select it.
  ASSERT_TRUE(receiver.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                               QStringLiteral("Update"), &listener, SLOT(Update(QString, QVariantMap))));
  // A round trip, so that the match rule is in force before anything is sent.
  receiver.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                               QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));

  COrvantProgressBar bar;
  bar.SetTaskbar(std::make_unique<Win7TaskbarProgress>(sender));
  bar.SetProgress(0, 100, false);
  bar.SetProgress(50, 100, false);
  bar.SetProgress(100, 100, true);
  bar.Reset();
  // Waits for at least four, so that a surplus signal that has already arrived fails the exact
  // count below instead of running into the timeout.
  ASSERT_TRUE(WaitFor([&] { return listener.updates.size() >= 4; })) << listener.updates.size();
  ASSERT_EQ(listener.updates.size(), 4);
  const double expected[] = {0.0, 0.5, 1.0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(listener.updates[i].value(QStringLiteral("progress")).toDouble(), expected[i]);
    EXPECT_TRUE(listener.updates[i].value(QStringLiteral("progress-visible")).toBool());
  }
  // Reset sends an update of its own, which hides the progress.
  EXPECT_FALSE(listener.updates[3].value(QStringLiteral("progress-visible")).toBool());
  EXPECT_FALSE(listener.updates[3].value(QStringLiteral("urgent")).toBool());
  EXPECT_EQ(listener.uris.front(), Win7TaskbarProgress::ApplicationUri());
  EXPECT_TRUE(listener.uris.front().startsWith(QStringLiteral("application://")));

  // An error asks for attention.
  Win7TaskbarProgress direct(sender);
  direct.SetProgressState(Win7TaskbarProgress::kError);
  ASSERT_TRUE(WaitFor([&] { return listener.updates.size() == 5; }));
  EXPECT_TRUE(listener.updates[4].value(QStringLiteral("urgent")).toBool());
  EXPECT_TRUE(listener.updates[4].value(QStringLiteral("progress-visible")).toBool());
  // Qt keeps named connections until they are disconnected by name, even after the local objects
  // are gone.
  QDBusConnection::disconnectFromBus(QStringLiteral("taskbar-sender"));
  QDBusConnection::disconnectFromBus(QStringLiteral("taskbar-receiver"));
}

TEST(TaskbarProgress, WithoutABusTheCallsDoNothing) {
  testing::TestApplication();
  Win7TaskbarProgress taskbar(
      QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus")));
  // The connection failed, so these calls have nowhere to send; reaching the end without a crash
  // is the check.
  taskbar.SetProgressValue(5, 10);
  taskbar.SetProgressState(Win7TaskbarProgress::kIndeterminate);
  COrvantProgressBar bar;
  bar.SetTaskbar(std::make_unique<Win7TaskbarProgress>(
      QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus"))));
  bar.SetProgress(5, 10, false);
  EXPECT_GT(bar.split(), 0);  // the bar itself still works
  QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

}  // namespace
}  // namespace app::ui

#include "taskbar_progress_test.moc"
