#include "ui/notify_icon.h"

#include "ui/application.h"
#include "ui/backend.h"

namespace ui {

bool ShellNotifyIcon(uint32_t message, const NotifyIconData& data) {
  return App().Platform().NotifyIcon(message, data);
}

}  // namespace ui
