#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/form.h"
#include "ui/menu.h"
#include "ui/notify_icon.h"
#include "ui/timer.h"

namespace zorplin {

class TCloneForm;

struct FitRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  friend bool operator==(const FitRect&, const FitRect&) = default;
};

constexpr int32_t kMinButtonWidth = 50;
constexpr int32_t kMinButtonHeight = 25;

// The notification-area icon's callback message.
constexpr uint32_t TrayCallbackMessage = ui::WM_USER + 1200;

// The parent button window: the main form, owner of the family.
class TMainForm : public ui::Form {
 public:
  // Where the settings file and the help file are, as the caller found them.
  struct Files {
    std::string iniFile;
    std::string helpFile;
  };
  TMainForm(ui::Component* owner, Files files);

  // Components, in the order of the form description.
  ui::Panel* Button = nullptr;
  ui::PopupMenu* PopupMenu = nullptr;
  ui::Timer* BlinkTimer = nullptr;
  ui::PopupMenu* TaskMenu = nullptr;
  ui::Timer* ShuffleTimer = nullptr;

  ui::MenuItem* ShuffleMenu = nullptr;
  ui::MenuItem* AutoShuffleMenu = nullptr;
  ui::MenuItem* OptionMenu = nullptr;
  ui::MenuItem* AboutMenu = nullptr;
  ui::MenuItem* HelpMenu = nullptr;
  ui::MenuItem* Sep0 = nullptr;
  ui::MenuItem* MinimizeMenu = nullptr;
  ui::MenuItem* CloseMenu = nullptr;

  ui::MenuItem* DetectMenu = nullptr;
  ui::MenuItem* ShuffleTaskMenu = nullptr;
  ui::MenuItem* AutoShuffleTaskMenu = nullptr;
  ui::MenuItem* OptionTaskMenu = nullptr;
  ui::MenuItem* AboutTaskMenu = nullptr;
  ui::MenuItem* HelpTaskMenu = nullptr;
  ui::MenuItem* Sep1 = nullptr;
  ui::MenuItem* HideTaskMenu = nullptr;
  ui::MenuItem* CloseTaskMenu = nullptr;

  // Own fields.
  ui::NotifyIconData TrayIconData;
  int32_t DragAnchorX = 0;
  int32_t DragAnchorY = 0;
  std::string IniFileName;
  int32_t BlinkCount = 0;
  ui::Color SavedColor = 0;
  ui::Color SavedFontColor = 0;
  std::unique_ptr<std::vector<TCloneForm*>> Clones;
  int32_t SizeOption = 0;
  int32_t Increment = 1;
  bool Leave = false;

  // Lifecycle.
  void FormCreate(ui::Component* sender);
  void FormShow(ui::Component* sender);
  void FormClose(ui::Component* sender, ui::CloseAction& action);
  void FormDestroy(ui::Component* sender);

  // Geometry.
  void PlaceRandomly(ui::Form& window);
  void ApplyBounds(ui::Form& window, const FitRect& rect);
  void ApplyLookToParent(const std::string& text, const ui::Font& font, ui::Color color);
  void ApplyLookToClone(TCloneForm& clone, const std::string& text, const ui::Font& font, ui::Color color);
  void FitBounds(ui::Form& target, FitRect& rect, const std::string& text, int32_t minWidth, int32_t minHeight);

  // Clone registry.
  void SpawnClone();
  // A left press on a window's face: the face goes down and Increment clones
  // are made.
  void PushFace(ui::Panel& face);
  void RemoveClone(int32_t position);
  // Tags of the clones from position from on; those in front keep theirs.
  void RenumberClones(size_t from);
  void CloseMenuClick(ui::Component* sender);

  // Pointer and keys.
  void ButtonMouseDown(ui::Component* sender, ui::MouseButton button, ui::ShiftState shift, int32_t x, int32_t y);
  void ButtonMouseUp(ui::Component* sender, ui::MouseButton button, ui::ShiftState shift, int32_t x, int32_t y);
  void ButtonMouseMove(ui::Component* sender, ui::ShiftState shift, int32_t x, int32_t y);
  void FormKeyDown(ui::Component* sender, uint16_t& key, ui::ShiftState shift);

  // Notification-area icon (tray.cpp).
  void FillTrayIconData();
  void Dispatch(ui::Message& message) override;
  void TrayMessage(ui::Message& message);

  // Family commands.
  void ShuffleAll();
  void SetAllVisible(bool visible);
  void StartBlink();
  // The auto-shuffle check mark on every menu of the family.
  void MarkAutoShuffle(bool on);
  void ShuffleMenuClick(ui::Component* sender);
  void DetectMenuClick(ui::Component* sender);
  void HideMenuClick(ui::Component* sender);
  void AutoShuffleMenuClick(ui::Component* sender);
  void AutoShuffleTaskMenuClick(ui::Component* sender);
  void PopupMenuPopup(ui::Component* sender);
  void BlinkTimerTimer(ui::Component* sender);
  void ShuffleTimerTimer(ui::Component* sender);

  // Options, About and help.
  void OptionMenuClick(ui::Component* sender);
  void AboutMenuClick(ui::Component* sender);
  void HelpMenuClick(ui::Component* sender);
  // The "/?" or "-?" first argument: the About dialog, then the command-line
  // help topic, at every showing of the parent.
  void CommandLineHelp(ui::Component* sender);

  // Settings.
  void LoadSettings();
  void SaveSettings();

  // The face's colours as they stand outside a blink: while one runs, those it
  // will restore, so a save never keeps the blink's colours.
  ui::Color RestingColor() const { return BlinkTimer->Enabled() ? SavedColor : Button->GetColor(); }
  ui::Color RestingFontColor() const { return BlinkTimer->Enabled() ? SavedFontColor : GetFont().color; }

  size_t CloneCount() const { return Clones ? Clones->size() : 0; }
  TCloneForm& CloneAt(size_t i) const { return *(*Clones)[i]; }

 private:
  // The settings file was not loaded (too large, out of memory): the save
  // leaves it as it is, so that nothing of it is lost to the defaults.
  bool keepSettingsFile_ = false;

  // The text, font and colour on a window and its face, then the fit from
  // rect.
  void ApplyLook(ui::Form& window, ui::Panel& face, FitRect rect, const std::string& text, const ui::Font& font,
                 ui::Color color);
};

// The application's main form, the parent of every clone.
TMainForm& MainForm();

}  // namespace zorplin
