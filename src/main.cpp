#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "config/build_settings.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Zorvek");
  QApplication::setApplicationVersion(BuildSettings::versionName);

  QMainWindow window;
  window.setWindowTitle("Zorvek");
  auto* placeholder = new QLabel("Zorvek", &window);
  placeholder->setAlignment(Qt::AlignCenter);
  window.setCentralWidget(placeholder);
  window.resize(1280, 800);
  window.show();
  return app.exec();
}
