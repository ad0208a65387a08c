#pragma once
// X errors on Qt's connection: an error of a request nobody checks reaches the
// event queue, where Qt only reports it at debug level. Each one is written to
// stderr at warning level, naming the error and the request, so that a refused
// request of the button windows does not pass unseen: "X error: ..." for a kind
// of request the backend sends, "X error of Qt's: ..." for one only Qt sends.
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <map>

namespace platform::qt {

class XErrorLog : public QAbstractNativeEventFilter {
 public:
  explicit XErrorLog(xcb_connection_t* c);
  ~XErrorLog() override;
  XErrorLog(const XErrorLog&) = delete;
  XErrorLog& operator=(const XErrorLog&) = delete;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override;

 private:
  // An extension's name by its major opcode, asked of the server at the first
  // error of an extension's request.
  QByteArray ExtensionOf(uint8_t major);

  xcb_connection_t* c_;
  std::map<uint8_t, QByteArray> extensions_;
  bool extensionsKnown_ = false;
};

}  // namespace platform::qt
