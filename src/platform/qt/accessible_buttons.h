#pragma once
// The button windows as accessible push buttons, for screen readers through
// Qt's AT-SPI bridge, which sees only Qt's own windows: the application's
// accessible object lists those, then one child per button window.
//
// Maps: a button window -> a push button named by its face text, at its
// root bounds (device pixels), focused while the window holds the keyboard,
// pressed as Space presses it, given the focus as a click gives it; a new face text -> NameChanged; the keyboard
// focus arriving -> Focus; a window made, destroyed, shown or hidden -> the
// matching event.
//
// Nothing exists until an assistive tool asks: the list of windows is made
// on the first query (or the first event while a tool is active) and kept
// from then on, and a window's interface is made only when it is asked for.
// Events are sent only while QAccessible::isActive().
#include <xcb/xcb.h>

#include <QAccessible>
#include <QRect>
#include <QString>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform::qt {

// What the accessible side reads of the button windows, by window id.
class AccessibleHost {
 public:
  virtual ~AccessibleHost() = default;
  // Every button window there is now, by id.
  virtual std::vector<xcb_window_t> Windows() const = 0;
  virtual bool Exists(xcb_window_t w) const = 0;
  // The text its face shows.
  virtual QString FaceText(xcb_window_t w) const = 0;
  // Root coordinates in device pixels.
  virtual QRect Bounds(xcb_window_t w) const = 0;
  virtual bool Shown(xcb_window_t w) const = 0;
  // The button window holding the keyboard focus; 0 for none.
  virtual xcb_window_t Focused() const = 0;
  // Pressed by a tool: later, from the loop, as the Space key presses it.
  virtual void Press(xcb_window_t w) = 0;
  // Raised with the keyboard focus asked for.
  virtual void Activate(xcb_window_t w) = 0;
};

class AccessibleButtons {
 public:
  // Makes the host's windows the application's accessible children from
  // now on; null to stop (before the host goes).
  static void Serve(AccessibleHost* host);
  // The list if it has been made; null while no tool has asked.
  static AccessibleButtons* Existing();
  // The list for an event to go out: made now while a tool is active, else
  // only an existing one.
  static AccessibleButtons* ForEvent();
  // The list, made if need be (a tool asks); only while a host is served.
  static AccessibleButtons& Get();

  explicit AccessibleButtons(AccessibleHost& host);
  ~AccessibleButtons();
  AccessibleButtons(const AccessibleButtons&) = delete;
  AccessibleButtons& operator=(const AccessibleButtons&) = delete;

  int Count() const { return static_cast<int>(order_.size()); }
  // Made when first asked for.
  QAccessibleInterface* At(int index);
  QAccessibleInterface* Of(xcb_window_t w);
  int IndexOf(xcb_window_t w) const;

  void Created(xcb_window_t w);
  void Destroyed(xcb_window_t w);
  // The face may show another text.
  void FaceChanged(xcb_window_t w);
  void ShownChanged(xcb_window_t w, bool shown);
  void FocusIn(xcb_window_t w);

 private:
  struct Entry {
    int index = 0;
    QAccessible::Id id = 0;  // 0 until the interface is asked for
    QString name;            // the name the tool was last told
  };
  // Sends the event when a tool is active and the window's interface exists.
  void Send(Entry& e, QAccessible::Event type);

  AccessibleHost& host_;
  std::vector<xcb_window_t> order_;
  std::unordered_map<xcb_window_t, Entry> entries_;
};

}  // namespace platform::qt
