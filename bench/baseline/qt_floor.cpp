// The least a Qt program does to show one window: the floor under the
// program's start-up time that no change inside the program can go below.
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

namespace {
class Face : public QRasterWindow {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRect(QPoint(), size()), QColor(0xEF, 0xEF, 0xEF));
    p.drawText(QRect(QPoint(), size()), Qt::AlignCenter, QStringLiteral("OK"));
  }
};
}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  Face w;
  w.setFlags(Qt::Window | Qt::FramelessWindowHint);
  w.setGeometry(100, 100, 50, 25);
  w.show();
  return app.exec();
}
