#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Orvant PDF To EPUB Converter"));
  window.show();
  return application.exec();
}
