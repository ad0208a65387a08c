// A text drawn by Qt alone, as a label draws it: the reference the button
// faces are compared with. It shows one frameless window at a given place
// and prints the text's measure, then runs until it is killed.
//
//   face_reference FAMILY PIXELS WIDTH HEIGHT X Y BACKGROUND TEXTCOLOUR TEXT
//
// Colours are #RRGGBB; the output is "measure <advance> <height>".
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 10) {
    std::fprintf(stderr, "usage: face_reference FAMILY PIXELS WIDTH HEIGHT X Y BACKGROUND TEXTCOLOUR TEXT\n");
    return 2;
  }
  QApplication app(argc, argv);
  QFont font(QString::fromUtf8(argv[1]));
  font.setPixelSize(QString(argv[2]).toInt());
  const QString text = QString::fromUtf8(argv[9]);
  QLabel label(text);
  label.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
  label.setWindowTitle(QStringLiteral("Face Reference"));
  label.setFont(font);
  label.setAlignment(Qt::AlignCenter);
  label.setMargin(0);
  QPalette palette = label.palette();
  palette.setColor(QPalette::Window, QColor(QString(argv[7])));
  palette.setColor(QPalette::WindowText, QColor(QString(argv[8])));
  label.setPalette(palette);
  label.setAutoFillBackground(true);
  label.setGeometry(QString(argv[5]).toInt(), QString(argv[6]).toInt(), QString(argv[3]).toInt(),
                    QString(argv[4]).toInt());
  const QFontMetrics metrics(font);
  std::printf("measure %d %d\n", metrics.horizontalAdvance(text), metrics.height());
  std::fflush(stdout);
  label.show();
  return app.exec();
}
