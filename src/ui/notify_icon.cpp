#include "ui/notify_icon.h"

#include "ui/application.h"
#include "ui/backend.h"
#include "ui/menu.h"

namespace ui {

bool ShellNotifyIcon(uint32_t message, const NotifyIconData& data) {
  const bool done = App().Platform().NotifyIcon(message, data);
  // A host that shows the menu itself has it as it stands until it opens it
  // (and a host that never says so, for good).
  if (done && message == NIM_ADD && data.menu != nullptr) data.menu->ShowByHost();
  return done;
}

}  // namespace ui
