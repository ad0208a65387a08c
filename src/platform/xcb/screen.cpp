/*
 * Answers where the primary monitor is, how much of it is free and how many pixels make an inch,
 * from X server replies and the environment. The constructor selects change events on the root
 * window before any metric is read. Each metric then sits in an optional that its getter fills on
 * first use and Handle empties when an event touches it. The work area and the resolution are both
 * worked out from the monitor list, so a change of monitors drops all three. That holds only while
 * the connection's events are passed to Handle.
 */
#include "platform/xcb/screen.h"

#include <xcb/randr.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace platform::xcb {

namespace {

// xcb hands out replies as malloc blocks, so they are released with free and not delete.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
// A failed request gives a null reply, so each holder is tested before it is read.
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// The result points into the caller's text and lives no longer than that. The casts matter because
// isspace is undefined for negative char values.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Whole numbers as the toolkit reads its variables and resources: blanks
// around them allowed, anything else after the digits refused.
std::optional<long> WholeNumber(std::string_view text) {
  // The copy supplies the terminating null that strtol needs and a view does not promise.
  const std::string s(Trimmed(text));
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  // "12x" stops strtol at the x, short of the end, and is refused. errno catches what overflows a
  // long, and the bounds cut a 64-bit long down to the range of an int.
  if (errno != 0 || end != s.c_str() + s.size() || v < -2147483647L || v > 2147483647L) return std::nullopt;
  return v;
}

// A decimal number (no hexadecimal, infinity or NaN), blanks around it allowed.
std::optional<double> Decimal(std::string_view text) {
  const std::string s(Trimmed(text));
  // The character set keeps strtod from accepting "0x10", "inf" or "nan". It does not check the
  // form: "1-2" passes here and is refused below, where parsing stops at the minus.
  if (s.empty() || s.find_first_not_of("0123456789+-.eE") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // "1e999" is read to its end but becomes infinity, hence the second test.
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A factor is positive; the rest is no factor at all.
std::optional<double> Factor(std::string_view text) {
  const std::optional<double> v = Decimal(text);
  // Refusing zero also keeps it out of the division by the screen's factor in ReadPixelsPerInch.
  if (!v || *v <= 0) return std::nullopt;
  return v;
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundHalfUp(double v) { return v >= 0 ? static_cast<int>(v + 0.5) : -static_cast<int>(-v + 0.5); }

// The sizes are compared first because std::equal reads as many characters of b as a has.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

enum class Rounding { PassThrough, Round, Ceil, Floor, RoundPreferFloor };

// An unset or unknown name leaves the factor unrounded. Blanks and case do not count, so " round "
// is Round.
Rounding RoundingFrom(const std::optional<std::string>& name) {
  if (!name) return Rounding::PassThrough;
  const std::string_view n = Trimmed(*name);
  if (SameText(n, "Round")) return Rounding::Round;
  if (SameText(n, "Ceil")) return Rounding::Ceil;
  if (SameText(n, "Floor")) return Rounding::Floor;
  if (SameText(n, "RoundPreferFloor")) return Rounding::RoundPreferFloor;
  return Rounding::PassThrough;
}

// Fractions below one would draw everything smaller than designed: never
// below one.
double Rounded(double raw, Rounding how) {
  // 1.5 becomes 2 with Round and 1 with RoundPreferFloor, which goes up only from a fraction of
  // 0.75: 1.75 becomes 2. The lower limit holds for PassThrough too, so 0.5 comes out as 1.
  double r = raw;
  switch (how) {
    case Rounding::Round: r = RoundHalfUp(raw); break;
    case Rounding::Ceil: r = std::ceil(raw); break;
    case Rounding::Floor: r = std::floor(raw); break;
    case Rounding::RoundPreferFloor: r = raw - std::floor(raw) < 0.75 ? std::floor(raw) : std::ceil(raw); break;
    case Rounding::PassThrough: break;
  }
  return std::max(r, 1.0);
}

// The resolution that counts as factor 1; 144 is therefore 1.5.
constexpr double kBaseDpi = 96;

}  // namespace

// The connection, the screen and the system are kept by pointer or reference, so they must outlive
// this object.
ScreenMetrics::ScreenMetrics(xcb_connection_t* c, xcb_screen_t* screen, ui::System& system)
    : c_(c), screen_(screen), system_(system) {
  // Every question asked at once, answered in one wait.
  static const char kWorkArea[] = "_NET_WORKAREA";
  // These three calls only send their questions. The RandR version can be asked only after the
  // extension's own reply, so it goes out later.
  xcb_prefetch_extension_data(c_, &xcb_randr_id);
  const auto atom = xcb_intern_atom(c_, 0, sizeof kWorkArea - 1, kWorkArea);
  const auto attributes = xcb_get_window_attributes(c_, screen_->root);
  if (const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_randr_id);
      ext != nullptr && ext->present) {
    // The server answers with a version no higher than the one asked for, so a minor version of 5
    // means that 1.5's monitor requests can be used.
    const auto version = xcb_randr_query_version(c_, 1, 5);
    if (Reply<xcb_randr_query_version_reply_t> v{xcb_randr_query_version_reply(c_, version, nullptr)};
        v != nullptr && v->major_version == 1) {
      // Set only for a usable RandR 1.x, so a nonzero value also serves as the sign that RandR is
      // there.
      randrEvents_ = ext->first_event;
      randrMinor_ = v->minor_version;
      // The screen change has an event code of its own; the CRTC, output and resource changes all
      // arrive under the general notify code. Handle tests for both.
      xcb_randr_select_input(c_, screen_->root,
                             XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                 XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE | XCB_RANDR_NOTIFY_MASK_RESOURCE_CHANGE);
    }
  }
  if (Reply<xcb_intern_atom_reply_t> a{xcb_intern_atom_reply(c_, atom, nullptr)}) workAreaAtom_ = a->atom;
  // Added to what this connection already hears on the root, not in its place.
  uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  // Setting an event mask replaces this connection's whole mask on the window. Without the old
  // bits, events selected on the root earlier would stop coming.
  if (Reply<xcb_get_window_attributes_reply_t> a{xcb_get_window_attributes_reply(c_, attributes, nullptr)})
    mask |= a->your_event_mask;
  xcb_change_window_attributes(c_, screen_->root, XCB_CW_EVENT_MASK, &mask);
  // Nothing here waits for an answer to the selection, so without the flush it could stay in the
  // buffer while changes go unheard.
  xcb_flush(c_);
}

// Only empties caches and asks the server nothing, so a burst of events costs one new reading at
// the next question. The event stays the caller's to free.
void ScreenMetrics::Handle(const xcb_generic_event_t* e) {
  // The top bit marks an event sent by another client; without it both kinds compare alike.
  const uint8_t type = e->response_type & 0x7F;
  if (type == XCB_PROPERTY_NOTIFY) {
    const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
    if (p->window != screen_->root) return;
    // Neither property moves a monitor, so the monitor list stays, and each drops only the metric
    // read from it.
    if (p->atom == workAreaAtom_) workArea_.reset();
    if (p->atom == XCB_ATOM_RESOURCE_MANAGER) ppi_.reset();
    return;
  }
  // A change of the root window's size is noticed this way even without RandR.
  const bool resized =
      type == XCB_CONFIGURE_NOTIFY && reinterpret_cast<const xcb_configure_notify_event_t*>(e)->window == screen_->root;
  // The server assigns an extension's event codes at run time, so they are compared relative to
  // the first one.
  const bool randr = randrEvents_ != 0 &&
                     (type == randrEvents_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == randrEvents_ + XCB_RANDR_NOTIFY);
  if (resized || randr) {
    monitors_.reset();
    workArea_.reset();
    ppi_.reset();
  }
}

ui::Point ScreenMetrics::Origin() {
  const ui::Rect& r = Primary().root;
  return {r.left, r.top};
}

ui::Size ScreenMetrics::PrimarySize() {
  const ui::Rect& r = Primary().root;
  return {r.right - r.left, r.bottom - r.top};
}

// With a primary of 1920x1080 at (1920, 0) and a work area of 3840x1050 at (0, 30), clipping gives
// 1920, 30 to 3840, 1080. Less the monitor's corner, that is 0, 30 to 1920, 1080.
ui::Rect ScreenMetrics::WorkArea() {
  if (!workArea_) {
    const ui::Rect m = Primary().root;
    ui::Rect area = m;
    if (workAreaAtom_ != XCB_ATOM_NONE) {
      Reply<xcb_get_property_reply_t> r{xcb_get_property_reply(
          c_, xcb_get_property(c_, 0, screen_->root, workAreaAtom_, XCB_ATOM_CARDINAL, 0, 4), nullptr)};
      // The property holds x, y, width and height for each desktop, and the first four values are
      // used. The length is in bytes, so 16 stands for all four.
      if (r != nullptr && r->format == 32 && xcb_get_property_value_length(r.get()) >= 16) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
        // The position is signed and the size unsigned. The sums are made in 64 bits so that a
        // huge width cannot wrap before it is clipped.
        const int64_t x = static_cast<int32_t>(v[0]);
        const int64_t y = static_cast<int32_t>(v[1]);
        const ui::Rect inside{static_cast<int32_t>(std::max<int64_t>(x, m.left)),
                              static_cast<int32_t>(std::max<int64_t>(y, m.top)),
                              static_cast<int32_t>(std::min<int64_t>(x + v[2], m.right)),
                              static_cast<int32_t>(std::min<int64_t>(y + v[3], m.bottom))};
        // An area that is empty or misses the primary monitor leaves the whole monitor.
        if (inside.left < inside.right && inside.top < inside.bottom) area = inside;
      }
    }
    workArea_ = ui::Rect{area.left - m.left, area.top - m.top, area.right - m.left, area.bottom - m.top};
  }
  return *workArea_;
}

int ScreenMetrics::PixelsPerInch() {
  if (!ppi_) ppi_ = ReadPixelsPerInch();
  return *ppi_;
}

// The reference is good only until Handle drops the list, so it must not be held across events.
const std::vector<ScreenMetrics::Monitor>& ScreenMetrics::Monitors() {
  if (!monitors_) monitors_ = ReadMonitors();
  return *monitors_;
}

// RandR 1.5's monitors, else the outputs lit by a CRTC, else the whole root;
// the one flagged primary, else the first.
std::vector<ScreenMetrics::Monitor> ScreenMetrics::ReadMonitors() const {
  std::vector<Monitor> found;
  if (randrMinor_ >= 5) found = FromMonitors();
  // Outputs and CRTCs came with RandR 1.2. With 1.5, an empty monitor list goes straight to the
  // whole root.
  if (found.empty() && randrEvents_ != 0 && randrMinor_ >= 2 && randrMinor_ < 5) found = FromOutputs();
  // This keeps the list from ever being empty, which Primary and ReadPixelsPerInch rely on when
  // they take its front.
  if (found.empty()) {
    Monitor whole;
    whole.root = {0, 0, screen_->width_in_pixels, screen_->height_in_pixels};
    whole.widthMm = screen_->width_in_millimeters;
    whole.heightMm = screen_->height_in_millimeters;
    found.push_back(whole);
  }
  return found;
}

std::vector<ScreenMetrics::Monitor> ScreenMetrics::FromMonitors() const {
  std::vector<Monitor> found;
  // The 1 asks for active monitors only.
  Reply<xcb_randr_get_monitors_reply_t> r{
      xcb_randr_get_monitors_reply(c_, xcb_randr_get_monitors(c_, screen_->root, 1), nullptr)};
  if (r == nullptr) return found;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(r.get()); it.rem > 0; xcb_randr_monitor_info_next(&it)) {
    const xcb_randr_monitor_info_t& m = *it.data;
    Monitor one;
    one.root = {m.x, m.y, m.x + m.width, m.y + m.height};
    one.widthMm = m.width_in_millimeters;
    one.heightMm = m.height_in_millimeters;
    one.nameAtom = m.name;
    // The primary goes to the front, where Primary looks for it and where a bare factor's place in
    // the list starts.
    if (m.primary)
      found.insert(found.begin(), one);
    else
      found.push_back(one);
  }
  return found;
}

std::vector<ScreenMetrics::Monitor> ScreenMetrics::FromOutputs() const {
  std::vector<Monitor> found;
  // The request that answers without probing the hardware again, and the one for the primary
  // output, both need RandR 1.3.
  const bool current = randrMinor_ >= 3;
  // The outputs pointer below points into one of these replies, so both live to the end of the
  // function.
  Reply<xcb_randr_get_screen_resources_current_reply_t> cur;
  Reply<xcb_randr_get_screen_resources_reply_t> all;
  const xcb_randr_output_t* outputs = nullptr;
  int count = 0;
  xcb_timestamp_t stamp = 0;
  if (current) {
    cur.reset(xcb_randr_get_screen_resources_current_reply(
        c_, xcb_randr_get_screen_resources_current(c_, screen_->root), nullptr));
    if (cur == nullptr) return found;
    outputs = xcb_randr_get_screen_resources_current_outputs(cur.get());
    count = xcb_randr_get_screen_resources_current_outputs_length(cur.get());
    stamp = cur->config_timestamp;
  } else {
    all.reset(xcb_randr_get_screen_resources_reply(c_, xcb_randr_get_screen_resources(c_, screen_->root), nullptr));
    if (all == nullptr) return found;
    outputs = xcb_randr_get_screen_resources_outputs(all.get());
    count = xcb_randr_get_screen_resources_outputs_length(all.get());
    stamp = all->config_timestamp;
  }
  // Before 1.3 this stays none, no output matches it, and the first lit output leads the list.
  xcb_randr_output_t primary = XCB_NONE;
  if (current)
    if (Reply<xcb_randr_get_output_primary_reply_t> p{
            xcb_randr_get_output_primary_reply(c_, xcb_randr_get_output_primary(c_, screen_->root), nullptr)})
      primary = p->output;
  std::vector<xcb_randr_get_output_info_cookie_t> asked;
  asked.reserve(static_cast<size_t>(count));
  // All the output questions leave before the first answer is awaited, which saves a round trip
  // for each output.
  for (int i = 0; i < count; ++i) asked.push_back(xcb_randr_get_output_info(c_, outputs[i], stamp));
  for (int i = 0; i < count; ++i) {
    Reply<xcb_randr_get_output_info_reply_t> o{xcb_randr_get_output_info_reply(c_, asked[size_t(i)], nullptr)};
    if (o == nullptr || o->crtc == XCB_NONE) continue;
    Reply<xcb_randr_get_crtc_info_reply_t> crtc{
        xcb_randr_get_crtc_info_reply(c_, xcb_randr_get_crtc_info(c_, o->crtc, stamp), nullptr)};
    if (crtc == nullptr || crtc->width == 0 || crtc->height == 0) continue;
    Monitor one;
    one.root = {crtc->x, crtc->y, crtc->x + crtc->width, crtc->y + crtc->height};
    one.widthMm = o->mm_width;
    one.heightMm = o->mm_height;
    // The name in the reply has no terminating null, so its length must be passed.
    one.name.assign(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(o.get())),
                    static_cast<size_t>(xcb_randr_get_output_info_name_length(o.get())));
    if (outputs[i] == primary)
      found.insert(found.begin(), one);
    else
      found.push_back(one);
  }
  return found;
}

// The name the environment's per-screen factors use.
std::string ScreenMetrics::NameOf(const Monitor& m) const {
  if (m.nameAtom != XCB_ATOM_NONE) {
    Reply<xcb_get_atom_name_reply_t> r{xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, m.nameAtom), nullptr)};
    if (r != nullptr)
      return {xcb_get_atom_name_name(r.get()), static_cast<size_t>(xcb_get_atom_name_name_length(r.get()))};
  }
  // A monitor whose atom could not be looked up gets an empty name, not the display's, which would
  // make it answer to the wrong factor.
  if (!m.name.empty() || m.nameAtom != XCB_ATOM_NONE) return m.name;
  // The whole root: the display's name with the screen in place of its own.
  std::string display = Env("DISPLAY").value_or("");
  // Only a dot after the last colon starts a screen number. ":1.0" is cut to ":1" and ends as
  // ":1.0" again, while "a.b:0" keeps its dot and becomes "a.b:0.0".
  if (const size_t colon = display.rfind(':'), dot = display.rfind('.');
      dot != std::string::npos && (colon == std::string::npos || dot > colon))
    display.resize(dot);
  return display + ".0";
}

std::optional<std::string> ScreenMetrics::Env(const char* name) const { return system_.Environment(name); }

// The last Xft.dpi line of the root's resources that holds a number, to the
// nearest whole one; none unless positive.
std::optional<int> ScreenMetrics::XftDpi() const {
  std::string text;
  // The offset counts bytes, but the request takes units of four, so one turn reads up to 32768
  // bytes. A property of 40000 bytes takes a second turn from unit 8192 for the remaining 7232.
  for (uint32_t offset = 0;;) {
    Reply<xcb_get_property_reply_t> r{xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, screen_->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, offset / 4, 8192),
        nullptr)};
    if (r == nullptr || r->format != 8 || r->type != XCB_ATOM_STRING) break;
    const int length = xcb_get_property_value_length(r.get());
    text.append(static_cast<const char*>(xcb_get_property_value(r.get())), static_cast<size_t>(length));
    offset += static_cast<uint32_t>(length);
    if (r->bytes_after == 0 || length == 0) break;
  }
  // The tab is part of the key: a line with a space after the colon is not matched.
  static constexpr std::string_view kKey = "Xft.dpi:\t";
  std::optional<int> dpi;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + at, end - at);
    // The limit of a million keeps the rounded value inside an int. A line without a number leaves
    // the value found before it.
    if (line.substr(0, kKey.size()) == kKey)
      if (auto v = Decimal(line.substr(kKey.size())); v && std::fabs(*v) < 1e6) dpi = RoundHalfUp(*v);
    at = end + 1;
  }
  // Tested after the loop, so a last line of 0 also cancels a positive one before it.
  if (dpi && *dpi <= 0) return std::nullopt;
  return dpi;
}

// The logical resolution (Xft.dpi, else 96, unless QT_FONT_DPI overrides it)
// times the device pixel ratio: QT_SCALE_FACTOR times the screen's own
// factor, which is QT_SCREEN_SCALE_FACTORS' for it, else the resolution over
// 96 (or the physical one, QT_USE_PHYSICAL_DPI) rounded as
// QT_SCALE_FACTOR_ROUNDING_POLICY says, else 1 with QT_ENABLE_HIGHDPI_SCALING=0.
// What the rounding took away is given back to the logical resolution. While
// every factor is 1, none of that applies: the logical resolution as it is.
int ScreenMetrics::ReadPixelsPerInch() {
  const std::vector<Monitor>& monitors = Monitors();
  auto whole = [this](const char* name) -> std::optional<long> {
    if (auto v = Env(name)) return WholeNumber(*v);
    return std::nullopt;
  };
  // Unset or unreadable counts as on; only a number of zero or less turns it off.
  const bool platformDpi = whole("QT_ENABLE_HIGHDPI_SCALING").value_or(1) > 0;
  const std::optional<std::string> scale = Env("QT_SCALE_FACTOR");
  const double global = scale ? Factor(*scale).value_or(1.0) : 1.0;
  const bool physical = whole("QT_USE_PHYSICAL_DPI").value_or(0) > 0;
  const Rounding rounding = RoundingFrom(Env("QT_SCALE_FACTOR_ROUNDING_POLICY"));

  double logical = kBaseDpi;
  // The server is asked for Xft.dpi only when the environment sets no positive font resolution.
  if (const long font = whole("QT_FONT_DPI").value_or(0); font > 0)
    logical = static_cast<double>(font);
  else if (auto xft = XftDpi())
    logical = *xft;

  // "name=factor" for the screen of that name, a bare factor for the screen
  // of its place in the list, the primary first; the last that fits counts.
  const std::optional<std::string> list = Env("QT_SCREEN_SCALE_FACTORS");
  // One slot per monitor in list order; an empty slot means that no entry fits that screen.
  std::vector<std::optional<double>> own(monitors.size());
  if (list) {
    std::vector<std::string> names;
    size_t index = 0;  // of the entries that hold a factor
    // In "HDMI-1=2;1.5" the named entry also takes a place, so the bare 1.5 goes to the second
    // monitor. An entry without a valid factor takes none.
    for (size_t at = 0; at <= list->size();) {
      size_t end = list->find(';', at);
      if (end == std::string::npos) end = list->size();
      const std::string_view entry(list->data() + at, end - at);
      at = end + 1;
      const size_t equals = entry.rfind('=');
      const std::optional<double> f = Factor(equals == std::string_view::npos ? entry : entry.substr(equals + 1));
      if (!f) continue;
      if (equals == std::string_view::npos) {
        if (index < own.size()) own[index] = f;
      } else {
        // Names are fetched only once a named entry turns up, as each may cost a round trip.
        if (names.empty())
          for (const Monitor& m : monitors) names.push_back(NameOf(m));
        for (size_t i = 0; i < names.size(); ++i)
          if (entry.substr(0, equals) == names[i]) {
            own[i] = f;
            break;
          }
      }
      ++index;
    }
  }

  auto rawOf = [&](const Monitor& m) {
    if (!physical) return logical / kBaseDpi;
    const double w = m.root.right - m.root.left;
    const double h = m.root.bottom - m.root.top;
    double wMm = m.widthMm;
    double hMm = m.heightMm;
    if (wMm <= 0 || hMm <= 0) {
      // No size of its own: the root's resolution.
      const double rootW = screen_->width_in_millimeters > 0 ? screen_->width_in_millimeters : 1;
      const double rootH = screen_->height_in_millimeters > 0 ? screen_->height_in_millimeters : 1;
      wMm = w * rootW / std::max<double>(1, screen_->width_in_pixels);
      hMm = h * rootH / std::max<double>(1, screen_->height_in_pixels);
    }
    // The mean of the vertical and horizontal resolution, at 25.4 mm to the inch. 2560x1440 pixels
    // on 597x336 mm give about 108.9, rounded to 109, so the factor is about 1.135.
    return RoundHalfUp((h / hMm + w / wMm) * 25.4 * 0.5) / kBaseDpi;
  };
  // A factor from the list is taken as it is, neither rounded nor raised to 1; both apply only to
  // the derived one.
  auto screenFactor = [&](size_t i) {
    if (own[i]) return *own[i];
    return platformDpi ? Rounded(rawOf(monitors[i]), rounding) : 1.0;
  };
  // Having the list set is enough, even if no entry in it fits. Otherwise one monitor with a
  // factor other than 1 is enough, though the result below is the primary's.
  bool active = list.has_value() || std::fabs(global - 1) > 1e-12;
  for (size_t i = 0; i < monitors.size() && !active; ++i) active = std::fabs(screenFactor(i) - 1) > 1e-12;
  if (!active) return std::max(1, RoundHalfUp(logical));

  const double raw = rawOf(monitors.front());
  const double rounded = Rounded(raw, rounding);
  const double ratio = global * screenFactor(0);
  // With Xft.dpi at 168 and Round, raw is 1.75 and rounded 2, so the logical resolution is 84, and
  // times the ratio of 2 it is 168 again. A listed factor of 1.5 at 96 gives 144. Rounded is at
  // least 1, so the division is always defined.
  const double logicalDpi = platformDpi ? kBaseDpi * raw / rounded : logical / screenFactor(0);
  return std::max(1, RoundHalfUp(logicalDpi * ratio));
}

}  // namespace platform::xcb
