#pragma once
// The desktop's metrics for the button windows without a toolkit, read from
// the X server as the toolkit reads them, so buttons and dialogs agree: the
// primary monitor (RandR), the work area (_NET_WORKAREA), the resolution
// text is drawn at (Xft.dpi and the scale factor the environment asks for).
// Kept until an event says it changed, so a shuffle asks the server nothing.
#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/system.h"
#include "ui/types.h"

namespace platform::xcb {

class ScreenMetrics {
 public:
  // Selects on the root window what it needs to hear of changes (property
  // and structure changes, RandR's screen and monitor changes).
  ScreenMetrics(xcb_connection_t* c, xcb_screen_t* screen, ui::System& system);

  // The primary monitor's top-left corner in root coordinates: the origin
  // of the program's coordinates.
  ui::Point Origin();
  // The primary monitor's size in device pixels.
  ui::Size PrimarySize();
  // The primary monitor less what panels reserve, in the program's
  // coordinates; the whole monitor without a work area.
  ui::Rect WorkArea();
  // The resolution text is measured and drawn at, in pixels per inch.
  int PixelsPerInch();

  // Every event of the connection passes here; one that changes a metric
  // makes it read again when next asked.
  void Handle(const xcb_generic_event_t* e);

 private:
  struct Monitor {
    ui::Rect root;  // in root coordinates
    uint32_t widthMm = 0;
    uint32_t heightMm = 0;
    xcb_atom_t nameAtom = XCB_ATOM_NONE;  // a RandR 1.5 monitor's name
    std::string name;                     // else an output's, or the display's
  };

  // The primary first, the others in the server's order.
  const std::vector<Monitor>& Monitors();
  const Monitor& Primary() { return Monitors().front(); }
  std::vector<Monitor> ReadMonitors() const;
  std::vector<Monitor> FromMonitors() const;
  std::vector<Monitor> FromOutputs() const;
  std::string NameOf(const Monitor& m) const;
  std::optional<int> XftDpi() const;
  std::optional<std::string> Env(const char* name) const;
  int ReadPixelsPerInch();

  xcb_connection_t* c_;
  xcb_screen_t* screen_;
  ui::System& system_;
  xcb_atom_t workAreaAtom_ = XCB_ATOM_NONE;
  uint8_t randrEvents_ = 0;  // RandR's first event code; 0 without RandR
  uint32_t randrMinor_ = 0;  // RandR 1.x
  std::optional<std::vector<Monitor>> monitors_;
  std::optional<ui::Rect> workArea_;
  std::optional<int> ppi_;
};

}  // namespace platform::xcb
