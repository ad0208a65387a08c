#pragma once
// How the Qt toolkit draws the library's colours and fonts in its dialogs,
// menus and boxes, and where its logical coordinates meet the program's.
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/xcb/native_window.h"
#include "ui/backend.h"
#include "ui/color.h"
#include "ui/font.h"
#include "ui/form.h"

class QPainter;
class QScreen;

namespace platform::qt {

inline QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A colour's 0x00BBGGRR value.
inline QColor RgbColor(uint32_t rgb) {
  return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

using xcb::ClampCoord;
using xcb::ClampExtent;
using xcb::NativeWindow;

// One coordinate model: the program's are the X server's device pixels, with
// the primary monitor's top-left corner as the origin, as on the platform the
// program was made for. Root coordinates are the server's own. Qt's widgets
// and cursor speak logical pixels: each screen keeps its top-left corner in
// root pixels and divides the rest by its device pixel ratio.
class DeviceSpace {
 public:
  // The primary monitor's top-left corner in root coordinates.
  static QPoint Origin();
  // A screen's rectangle in root coordinates.
  static QRect RootGeometry(const QScreen* sc);
  static qreal Ratio();
  // Between the program's coordinates and Qt's logical ones.
  static QPoint ToLogical(QPoint program);
  static QPoint FromLogical(QPoint logical);
};

// A form's bounds as the X server takes them: root coordinates, 16 bits.
inline QRect ClampedBounds(const ui::Form& f) {
  const QPoint o = DeviceSpace::Origin();
  return {ClampCoord(f.Left() + o.x()), ClampCoord(f.Top() + o.y()), ClampExtent(f.Width()), ClampExtent(f.Height())};
}

class Look {
 public:
  // System colours from the desktop's palette, the rest as they are.
  QColor Resolve(ui::Color c) const;
  // The program's faces drawn with what the desktop has, from its table, each
  // at the table's width.
  void UseSubstitutions(const ui::ProgramIdentity& identity);
  // One QFont per distinct description, shared by every window.
  const QFont& FontFor(const ui::Font& f, int ppi);
  // A bevel width pixels wide along r's edges, light at the top and left when
  // raised.
  void DrawBevel(QPainter& p, QRect r, int width, bool raised) const;

 private:
  // What decides a QFont (a font's colour and character set do not); a
  // lookup borrows the name.
  struct FontKey {
    std::string_view name;
    int32_t size;
    ui::FontStyles style;
    ui::FontPitch pitch;
    int ppi;
    bool operator==(const FontKey&) const = default;
  };
  struct FontKeyHash {
    size_t operator()(const FontKey& k) const;
  };
  struct FontEntry {
    std::string name;  // FontKey::name points here
    QFont font;
  };
  QFont MakeFont(const ui::Font& f, int ppi) const;
  // Widths of the substituted faces that are not drawn at their own.
  std::unordered_map<std::string, int> stretch_;

  // Entries live on the heap, so a key's name stays put when the map rehashes.
  std::unordered_map<FontKey, std::unique_ptr<FontEntry>, FontKeyHash> fonts_;
};

// Whatever a window manager lets the user do to a modal dialog or box
// (minimise it, hide it), a press on a window it shuts out brings it back to
// the front with the keyboard focus, so the program never stays locked.
void BringBackModal();
// The same for a window of the toolkit's own (a box, a common dialog); false
// when none is modal.
bool BringBackToolkitModal();

}  // namespace platform::qt
