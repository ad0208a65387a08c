#pragma once
// How the Qt platform draws the library's colours and fonts, and the native
// window every form gets, whichever kind it is. Shared by the dialogs and the
// xcb button windows, below both.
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

// X11 holds window sizes and positions in 16 bits.
inline int ClampCoord(int32_t v) { return std::clamp<int32_t>(v, -32768, 32767); }
inline int ClampExtent(int32_t v) { return std::clamp<int32_t>(v, 1, 32767); }

// One coordinate model: the program's are the X server's device pixels, with
// the primary monitor's top-left corner as the origin, as on the platform the
// program was made for. Root coordinates are the server's own. Qt's widgets
// and cursor speak logical pixels: each screen keeps its top-left corner in
// root pixels and divides the rest by its device pixel ratio.
class DeviceSpace {
 public:
  // The primary monitor's top-left corner in root coordinates.
  static QPoint Origin();
  // The primary monitor in the program's coordinates.
  static QRect Primary();
  // A screen's rectangle in root coordinates.
  static QRect RootGeometry(const QScreen* sc);
  // The resolution text is measured and drawn at: the logical one times the
  // device pixel ratio.
  static int PixelsPerInch();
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
  // Whether the desktop has a family, by any of its names.
  using FamilyCheck = bool (*)(const QString& family);
  // The program's faces drawn with what the desktop has, from its table, each
  // at the table's width. With installed, a face the desktop lacks is asked
  // for by its first installed substitute; without it Qt finds that itself,
  // after a fallback search for the missing name.
  void UseSubstitutions(const ui::ProgramIdentity& identity, FamilyCheck installed = nullptr);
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
  FamilyCheck installed_ = nullptr;

  // Entries live on the heap, so a key's name stays put when the map rehashes.
  std::unordered_map<FontKey, std::unique_ptr<FontEntry>, FontKeyHash> fonts_;
};

// A form's native window: a button window or a dialog, chosen once when the
// window is made. The library's handle is its address.
class NativeWindow {
 public:
  explicit NativeWindow(ui::Form& f) : form_(f) {}
  virtual ~NativeWindow() = default;
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  ui::Form& GetForm() const { return form_; }
  ui::NativeHandle Handle() { return reinterpret_cast<ui::NativeHandle>(this); }
  static NativeWindow& Of(ui::NativeHandle h) {
    // The handle is the window's address, made by Handle() above.
    return *reinterpret_cast<NativeWindow*>(h);  // NOLINT(performance-no-int-to-ptr)
  }

  // Brings the window up to the form's state; flags say what changed.
  virtual void Update(uint8_t flags) = 0;
  // Raises the window, and with activate asks for the keyboard focus too.
  virtual void Raise(bool activate) = 0;
  // Destroys the window, at once or, while its own event is being handled,
  // once that is done.
  virtual void Destroy() = 0;

 private:
  ui::Form& form_;
};

// Whatever a window manager lets the user do to a modal dialog or box
// (minimise it, hide it), a press on a window it shuts out brings it back to
// the front with the keyboard focus, so the program never stays locked.
void BringBackModal();

}  // namespace platform::qt
