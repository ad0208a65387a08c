/*
 * Opens the help file from the menu, or after the About dialog for a command-line request.
 */
#include "family/main_form.h"
#include "ui/application.h"
#include "ui/desktop.h"

namespace zorplin {

void TMainForm::HelpMenuClick(ui::Component*) {
  ui::desktop::WinHelp(Handle(), helpFile, ui::desktop::HELP_CONTEXT, 0);
}

void TMainForm::CommandLineHelp(ui::Component* sender) {
  ui::Application& app = ui::App();
  if (app.ParamCount() < 1) return;
  std::string first = app.ParamStr(1);
  if (first != "/?" && first != "-?") return;
  // Modal, so the topic below opens only after the dialog closes.
  AboutMenuClick(sender);
  ui::desktop::WinHelp(Handle(), helpFile, ui::desktop::HELP_CONTEXT, 1);
}

}  // namespace zorplin
