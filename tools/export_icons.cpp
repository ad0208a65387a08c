// Writes the program icon from its own pixel tables as the desktop's icon
// theme wants it: OUT/NxN/apps/zorplin.png for each size asked for, drawn by
// MainIconAt() as the Windows icon's sizes are, and
// OUT/scalable/apps/zorplin.svg, the largest picture as squares.
//
//     export_icons OUT 16 32 48 256
#include <QDir>
#include <QFile>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "resources/main_icon.h"

namespace {

QImage Drawn(int size) {
  ui::IconImage image = zorplin::res::MainIconAt(size);
  QImage out(size, size, QImage::Format_ARGB32);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) out.setPixel(x, y, image.argb[static_cast<size_t>(y * size + x)]);
  }
  return out;
}

// One rectangle per run of equal pixels in a row; transparent ones are left out.
QByteArray Svg(const ui::IconImage& image) {
  QByteArray svg = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
                   "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + QByteArray::number(image.width) +
                   "\" height=\"" + QByteArray::number(image.height) + "\" viewBox=\"0 0 " +
                   QByteArray::number(image.width) + " " + QByteArray::number(image.height) +
                   "\" shape-rendering=\"crispEdges\">\n";
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width;) {
      uint32_t pixel = image.argb[static_cast<size_t>(y * image.width + x)];
      int run = 1;
      while (x + run < image.width && image.argb[static_cast<size_t>(y * image.width + x + run)] == pixel) ++run;
      if ((pixel >> 24) != 0) {
        svg += "<rect x=\"" + QByteArray::number(x) + "\" y=\"" + QByteArray::number(y) + "\" width=\"" +
               QByteArray::number(run) + "\" height=\"1\" fill=\"#" +
               QByteArray::number(pixel & 0xFFFFFF, 16).rightJustified(6, '0') + "\"/>\n";
      }
      x += run;
    }
  }
  return svg + "</svg>\n";
}

bool Fail(const QString& what) {
  std::fprintf(stderr, "export_icons: %s\n", qPrintable(what));
  return false;
}

bool Write(const QString& out, int size) {
  if (size <= 0) return Fail(QStringLiteral("no icon of %1 pixels").arg(size));
  QString folder = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
  if (!QDir().mkpath(folder) || !Drawn(size).save(folder + "/zorplin.png", "PNG"))
    return Fail("cannot write " + folder + "/zorplin.png");
  return true;
}

bool WriteSvg(const QString& out) {
  const ui::IconImage* largest = nullptr;
  for (const ui::IconImage& image : zorplin::res::MainIcon().images)
    if (largest == nullptr || image.width > largest->width) largest = &image;
  QString folder = out + "/scalable/apps";
  QFile file(folder + "/zorplin.svg");
  if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(Svg(*largest)) < 0)
    return Fail("cannot write " + file.fileName());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: export_icons OUT SIZE...\n");
    return 2;
  }
  QString out = QString::fromLocal8Bit(argv[1]);
  bool ok = WriteSvg(out);
  for (int i = 2; i < argc; ++i) ok = Write(out, std::atoi(argv[i])) && ok;
  return ok ? 0 : 1;
}
