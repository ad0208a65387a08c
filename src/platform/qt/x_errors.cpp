#include "platform/qt/x_errors.h"

#include <QCoreApplication>
#include <array>
#include <cstdlib>
#include <string>

namespace platform::qt {

namespace {

// The core protocol's requests by major opcode (1 to 119, and 127).
constexpr std::array<const char*, 120> kCoreRequests = {nullptr,
                                                        "CreateWindow",
                                                        "ChangeWindowAttributes",
                                                        "GetWindowAttributes",
                                                        "DestroyWindow",
                                                        "DestroySubwindows",
                                                        "ChangeSaveSet",
                                                        "ReparentWindow",
                                                        "MapWindow",
                                                        "MapSubwindows",
                                                        "UnmapWindow",
                                                        "UnmapSubwindows",
                                                        "ConfigureWindow",
                                                        "CirculateWindow",
                                                        "GetGeometry",
                                                        "QueryTree",
                                                        "InternAtom",
                                                        "GetAtomName",
                                                        "ChangeProperty",
                                                        "DeleteProperty",
                                                        "GetProperty",
                                                        "ListProperties",
                                                        "SetSelectionOwner",
                                                        "GetSelectionOwner",
                                                        "ConvertSelection",
                                                        "SendEvent",
                                                        "GrabPointer",
                                                        "UngrabPointer",
                                                        "GrabButton",
                                                        "UngrabButton",
                                                        "ChangeActivePointerGrab",
                                                        "GrabKeyboard",
                                                        "UngrabKeyboard",
                                                        "GrabKey",
                                                        "UngrabKey",
                                                        "AllowEvents",
                                                        "GrabServer",
                                                        "UngrabServer",
                                                        "QueryPointer",
                                                        "GetMotionEvents",
                                                        "TranslateCoordinates",
                                                        "WarpPointer",
                                                        "SetInputFocus",
                                                        "GetInputFocus",
                                                        "QueryKeymap",
                                                        "OpenFont",
                                                        "CloseFont",
                                                        "QueryFont",
                                                        "QueryTextExtents",
                                                        "ListFonts",
                                                        "ListFontsWithInfo",
                                                        "SetFontPath",
                                                        "GetFontPath",
                                                        "CreatePixmap",
                                                        "FreePixmap",
                                                        "CreateGC",
                                                        "ChangeGC",
                                                        "CopyGC",
                                                        "SetDashes",
                                                        "SetClipRectangles",
                                                        "FreeGC",
                                                        "ClearArea",
                                                        "CopyArea",
                                                        "CopyPlane",
                                                        "PolyPoint",
                                                        "PolyLine",
                                                        "PolySegment",
                                                        "PolyRectangle",
                                                        "PolyArc",
                                                        "FillPoly",
                                                        "PolyFillRectangle",
                                                        "PolyFillArc",
                                                        "PutImage",
                                                        "GetImage",
                                                        "PolyText8",
                                                        "PolyText16",
                                                        "ImageText8",
                                                        "ImageText16",
                                                        "CreateColormap",
                                                        "FreeColormap",
                                                        "CopyColormapAndFree",
                                                        "InstallColormap",
                                                        "UninstallColormap",
                                                        "ListInstalledColormaps",
                                                        "AllocColor",
                                                        "AllocNamedColor",
                                                        "AllocColorCells",
                                                        "AllocColorPlanes",
                                                        "FreeColors",
                                                        "StoreColors",
                                                        "StoreNamedColor",
                                                        "QueryColors",
                                                        "LookupColor",
                                                        "CreateCursor",
                                                        "CreateGlyphCursor",
                                                        "FreeCursor",
                                                        "RecolorCursor",
                                                        "QueryBestSize",
                                                        "QueryExtension",
                                                        "ListExtensions",
                                                        "ChangeKeyboardMapping",
                                                        "GetKeyboardMapping",
                                                        "ChangeKeyboardControl",
                                                        "GetKeyboardControl",
                                                        "Bell",
                                                        "ChangePointerControl",
                                                        "GetPointerControl",
                                                        "SetScreenSaver",
                                                        "GetScreenSaver",
                                                        "ChangeHosts",
                                                        "ListHosts",
                                                        "SetAccessControl",
                                                        "SetCloseDownMode",
                                                        "KillClient",
                                                        "RotateProperties",
                                                        "ForceScreenSaver",
                                                        "SetPointerMapping",
                                                        "GetPointerMapping",
                                                        "SetModifierMapping",
                                                        "GetModifierMapping"};

constexpr std::array<const char*, 18> kCoreErrors = {
    nullptr,     "BadRequest", "BadValue",    "BadWindow",   "BadPixmap", "BadAtom",
    "BadCursor", "BadFont",    "BadMatch",    "BadDrawable", "BadAccess", "BadAlloc",
    "BadColor",  "BadGC",      "BadIDChoice", "BadName",     "BadLength", "BadImplementation"};

// The kinds of request the backend sends itself (button_windows.cpp, qt_backend.cpp,
// qt_dialogs.cpp). An error of another kind is of a request of Qt's own, such as a
// TranslateCoordinates for a box that closed meanwhile: it is written as Qt's.
constexpr std::array<uint8_t, 20> kOwnRequests = {1,  2,  4,  8,  10, 12, 16, 18, 20, 25,
                                                  38, 41, 42, 53, 54, 55, 60, 61, 72, 101};

bool OwnKind(uint8_t major) {
  for (uint8_t own : kOwnRequests) {
    if (own == major) return true;
  }
  return false;
}

}  // namespace

XErrorLog::XErrorLog(xcb_connection_t* c) : c_(c) { QCoreApplication::instance()->installNativeEventFilter(this); }

XErrorLog::~XErrorLog() {
  if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

QByteArray XErrorLog::ExtensionOf(uint8_t major) {
  if (!extensionsKnown_) {
    extensionsKnown_ = true;
    if (auto* list = xcb_list_extensions_reply(c_, xcb_list_extensions(c_), nullptr)) {
      for (auto it = xcb_list_extensions_names_iterator(list); it.rem > 0; xcb_str_next(&it)) {
        const QByteArray name(xcb_str_name(it.data), xcb_str_name_length(it.data));
        auto* found = xcb_query_extension_reply(
            c_, xcb_query_extension(c_, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
        if (found != nullptr && found->present != 0) extensions_[found->major_opcode] = name;
        std::free(found);
      }
      std::free(list);
    }
  }
  auto it = extensions_.find(major);
  return it == extensions_.end() ? QByteArray() : it->second;
}

bool XErrorLog::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t") return false;
  auto* e = static_cast<xcb_generic_error_t*>(message);
  if (e->response_type != 0) return false;
  std::string request;
  if (e->major_code < kCoreRequests.size() && kCoreRequests[e->major_code] != nullptr) {
    request = kCoreRequests[e->major_code];
  } else if (e->major_code == 127) {
    request = "NoOperation";
  } else {
    const QByteArray extension = e->major_code >= 128 ? ExtensionOf(e->major_code) : QByteArray();
    request = (extension.isEmpty() ? "request " + std::to_string(e->major_code) : extension.toStdString()) + " minor " +
              std::to_string(e->minor_code);
  }
  const char* error = e->error_code < kCoreErrors.size() ? kCoreErrors[e->error_code] : nullptr;
  const std::string errorName = error != nullptr ? error : "error " + std::to_string(e->error_code);
  qWarning("%s: %s of %s (resource 0x%x, sequence %u)", OwnKind(e->major_code) ? "X error" : "X error of Qt's",
           errorName.c_str(), request.c_str(), e->resource_id, static_cast<unsigned>(e->full_sequence));
  return false;
}

}  // namespace platform::qt
