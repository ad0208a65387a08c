// Windows of the Win32 backend: button windows and dialogs made, changed and
// painted, and the window procedure that hands each message to its concern.
#include "platform/win32/state.h"

namespace platform::win32 {

// The whole client area: the form's colour, and each panel's bevel and text.
void BackendState::Paint(HWND h, Form& form) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT client;
  GetClientRect(h, &client);
  FillRect(dc, &client, Brush(Resolve(form.GetColor())));
  const ui::Font& font = form.GetFont();
  HGDIOBJ old = SelectObject(dc, FontFor(font, PpiOf(dc)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Resolve(font.color));
  for (ui::Control* c : form.Controls()) {
    auto* panel = dynamic_cast<ui::Panel*>(c);
    if (panel == nullptr) continue;
    RECT r = panel->align == ui::Align::Client ? client : RECT{c->left, c->top, c->left + c->width, c->top + c->height};
    if (panel->BevelOuter() != ui::Bevel::None) {
      bool raised = panel->BevelOuter() == ui::Bevel::Raised;
      UINT edge =
          panel->bevelWidth >= 2 ? (raised ? EDGE_RAISED : EDGE_SUNKEN) : (raised ? BDR_RAISEDINNER : BDR_SUNKENOUTER);
      RECT e = r;
      DrawEdge(dc, &e, edge, BF_RECT);
    }
    std::wstring text = Wide(panel->Caption());
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  SelectObject(dc, old);
  EndPaint(h, &ps);
}

LRESULT CALLBACK BackendState::FormProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) return KeepCreateParam(h, wp, lp);
  Form* f = FormOf(h);
  BackendState* s = f != nullptr ? StateOf(GetWindow(h, GW_OWNER)) : nullptr;
  if (s == nullptr) return DefWindowProcW(h, msg, wp, lp);
  switch (msg) {
    case WM_PAINT: s->Paint(h, *f); return 0;
    case WM_ERASEBKGND: return 1;  // WM_PAINT fills it all
    default: break;
  }
  if (auto r = InputMessage(h, f, msg, wp, lp)) return *r;
  if (auto r = DialogMessage(s, h, f, msg, wp, lp)) return *r;
  return DefWindowProcW(h, msg, wp, lp);
}

ui::TextExtent Win32Backend::MeasureText(const ui::Font& font, const std::string& text) {
  auto& last = s_->metrics.lastText;
  if (last && std::get<0>(*last) == font && std::get<1>(*last) == text) return std::get<2>(*last);
  HDC dc = GetDC(nullptr);
  if (!s_->metrics.ppi) s_->metrics.ppi = BackendState::PpiOf(dc);
  HGDIOBJ old = SelectObject(dc, s_->FontFor(font, *s_->metrics.ppi));
  std::wstring w = Wide(text);
  SIZE size{};
  GetTextExtentPoint32W(dc, w.c_str(), static_cast<int>(w.size()), &size);
  if (w.empty()) {
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    size.cy = tm.tmHeight;
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  last.emplace(font, text, ui::TextExtent{size.cx, size.cy});
  return std::get<2>(*last);
}

namespace {

// A dialog's bounds are its client area, as its layout gives it; the frame
// and the title bar lie around it. A button window's are the whole window.
RECT WindowRectOf(const Form& f, DWORD style) {
  RECT r{f.Left(), f.Top(), f.Left() + f.Width(), f.Top() + f.Height()};
  if (f.borderStyle != ui::BorderStyle::None) {
    r = {0, 0, f.ClientWidth(), f.ClientHeight()};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    OffsetRect(&r, f.Left() - r.left, f.Top() - r.top);
  }
  return r;
}

}  // namespace

ui::NativeHandle Win32Backend::CreateNativeWindow(Form& f) {
  // A form with a border is a dialog; every other one a button window.
  // A dialog paints its whole client area under the controls: group boxes and
  // bevels are drawn over it, not in place of it.
  DWORD style = WS_POPUP;
  if (f.borderStyle != ui::BorderStyle::None)
    style |= WS_CAPTION | WS_SYSMENU;
  else if (f.frameLine)
    style |= WS_BORDER;
  std::wstring caption = Wide(f.Caption());
  RECT outer = WindowRectOf(f, style);
  std::optional<ThemedControls> themed;
  if (f.borderStyle != ui::BorderStyle::None) themed.emplace();
  HWND h = CreateWindowExW(0, s_->buttonClass.c_str(), caption.c_str(), style, outer.left, outer.top,
                           outer.right - outer.left, outer.bottom - outer.top, s_->app, nullptr, s_->instance, &f);
  if (h == nullptr) throw ui::EOutOfResources("ウィンドウを作成できません。");
  if (f.borderStyle == ui::BorderStyle::None) return reinterpret_cast<ui::NativeHandle>(h);
  s_->SyncDialog(f, h, s_->dialogs[&f]);
  // A window with a caption shows the program's icon; a button window, an
  // owned popup without one, shows none anywhere.
  const ui::Icon* icon = ui::App().icon;
  if (HICON big = s_->IconFor(icon, GetSystemMetrics(SM_CXICON)))
    SendMessageW(h, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  if (HICON small = s_->IconFor(icon, GetSystemMetrics(SM_CXSMICON)))
    SendMessageW(h, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  return reinterpret_cast<ui::NativeHandle>(h);
}

void Win32Backend::DestroyNativeWindow(Form& f, ui::NativeHandle h) {
  HWND w = WindowOf(h);
  s_->dialogs.erase(&f);
  // Its notification-area icons go with it, as the shell would drop them.
  s_->DropTrayIcons(w);
  SetWindowLongPtrW(w, GWLP_USERDATA, 0);
  DestroyWindow(w);
}

void Win32Backend::UpdateNativeWindow(Form& f, uint8_t flags) {
  HWND h = WindowOf(f.Handle());
  // A button window that appears is moved, shown and activated in one call,
  // and painted whole at once: a press of many clones pays one trip to the
  // window system for each, as a window made in place and shown does, and
  // each is drawn as it appears, not after the last is made.
  const bool appearing =
      f.borderStyle == ui::BorderStyle::None && (flags & ui::kDirtyVisible) && f.Visible() && !IsWindowVisible(h);
  if (flags & ui::kDirtyLook) {
    // A new name is a property change the desktop has to read: only when it differs.
    std::wstring caption = Wide(f.Caption());
    std::wstring now(static_cast<size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
    now.resize(static_cast<size_t>(GetWindowTextW(h, now.data(), static_cast<int>(now.size()))));
    if (caption != now) SetWindowTextW(h, caption.c_str());
    if (!appearing) InvalidateRect(h, nullptr, FALSE);
  }
  if (appearing || (flags & ui::kDirtyGeometry)) {
    RECT r = WindowRectOf(f, static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)));
    UINT how = appearing ? SWP_SHOWWINDOW : SWP_NOZORDER | SWP_NOACTIVATE;
    if (!(flags & ui::kDirtyGeometry)) how |= SWP_NOMOVE | SWP_NOSIZE;
    SetWindowPos(h, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, how);
    if (appearing) UpdateWindow(h);
  }
  if ((flags & ui::kDirtyVisible) && !appearing) ShowWindow(h, f.Visible() ? SW_SHOW : SW_HIDE);
  if (auto it = s_->dialogs.find(&f); it != s_->dialogs.end() && (flags & (ui::kDirtyLook | ui::kDirtyVisible)))
    s_->SyncDialog(f, h, it->second);
}

void Win32Backend::Raise(Form& f) {
  SetWindowPos(WindowOf(f.Handle()), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The library drops input to the other forms while a modal one runs.
void Win32Backend::SetModal(Form*) {}

}  // namespace platform::win32
