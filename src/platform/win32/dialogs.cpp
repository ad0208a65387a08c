// Dialogs of the Win32 backend: their native controls, keys, cursors and
// notifications; the message box and the font and colour dialogs.
#include "platform/win32/state.h"

namespace platform::win32 {

HBRUSH BackendState::Brush(COLORREF c) {
  auto [it, added] = brushes.try_emplace(c, nullptr);
  if (added) it->second = CreateSolidBrush(c);
  return it->second;
}

// The native child for a dialog control. Labels take no pointer input of
// their own (a static control is transparent to it), so it reaches the
// dialog's window, where the library finds the label under the pointer.
HWND BackendState::MakeControl(HWND dialog, ui::Control& c, UINT id) {
  const wchar_t* cls = L"STATIC";
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
  DWORD ex = 0;
  if (dynamic_cast<ui::Button*>(&c) != nullptr) {
    cls = L"BUTTON";
    style |= BS_PUSHBUTTON | BS_NOTIFY | WS_TABSTOP;
  } else if (auto* m = dynamic_cast<ui::Memo*>(&c)) {
    cls = L"EDIT";
    style |= ES_MULTILINE | ES_AUTOVSCROLL | WS_TABSTOP | (m->wantReturns ? ES_WANTRETURN : 0) |
             (m->alignment == ui::Alignment::Center ? ES_CENTER : 0) | (m->wordWrap ? 0 : ES_AUTOHSCROLL);
    if (m->border) ex |= WS_EX_CLIENTEDGE;
  } else if (auto* e = dynamic_cast<ui::Edit*>(&c)) {
    cls = L"EDIT";
    style |= ES_AUTOHSCROLL | WS_TABSTOP;
    if (e->border) ex |= WS_EX_CLIENTEDGE;
  } else if (dynamic_cast<ui::CheckBox*>(&c) != nullptr) {
    cls = L"BUTTON";
    style |= BS_CHECKBOX | BS_NOTIFY | WS_TABSTOP;
  } else if (dynamic_cast<ui::RadioButton*>(&c) != nullptr) {
    cls = L"BUTTON";
    style |= BS_RADIOBUTTON | BS_NOTIFY | WS_TABSTOP;
  } else if (dynamic_cast<ui::UpDown*>(&c) != nullptr) {
    cls = L"BUTTON";  // drawn as the two arrows, WM_DRAWITEM
    style |= BS_OWNERDRAW;
  } else if (dynamic_cast<ui::GroupBox*>(&c) != nullptr) {
    cls = L"BUTTON";
    style |= BS_GROUPBOX;
  } else if (auto* b = dynamic_cast<ui::BevelFrame*>(&c)) {
    style |= b->shape == ui::BevelShape::Box ? SS_ETCHEDFRAME : SS_ETCHEDHORZ;
  } else if (dynamic_cast<ui::Panel*>(&c) != nullptr) {
    return nullptr;  // drawn by the dialog's own WM_PAINT
  } else if (auto* l = dynamic_cast<ui::Label*>(&c)) {
    style |= SS_NOPREFIX | (l->alignment == ui::Alignment::Center  ? SS_CENTER
                            : l->alignment == ui::Alignment::Right ? SS_RIGHT
                                                                   : SS_LEFT);
  }
  return CreateWindowExW(ex, cls, L"", style, 0, 0, 0, 0, dialog, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                         instance, nullptr);
}

// The form's controls may come after its window (a form measures text on
// its canvas while it is being built): children are made as they appear,
// in the table's order, and go with their controls.
void BackendState::EnsureChildren(Form& form, HWND h, Dialog& d) {
  const std::vector<ui::Control*>& controls = form.Controls();
  bool same = d.children.size() == controls.size();
  for (size_t i = 0; same && i < controls.size(); ++i) same = d.children[i].first == controls[i];
  if (same) return;
  std::vector<std::pair<ui::Control*, HWND>> next;
  for (ui::Control* c : controls) {
    auto it = std::find_if(d.children.begin(), d.children.end(), [c](auto& p) { return p.first == c; });
    if (it != d.children.end()) {
      next.push_back(*it);
      it->second = nullptr;
    } else {
      // Later controls lie above earlier ones, as in the table.
      HWND w = MakeControl(h, *c, d.nextId++);
      if (w != nullptr) SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      next.emplace_back(c, w);
    }
  }
  for (auto& [c, w] : d.children)
    if (w != nullptr) DestroyWindow(w);
  d.children = std::move(next);
}

void BackendState::SyncDialog(Form& form, HWND h, Dialog& d) {
  ThemedControls themed;
  d.syncing = true;
  EnsureChildren(form, h, d);
  int ppi = Ppi();
  for (auto& [c, w] : d.children) {
    if (w == nullptr) continue;
    ui::Rect r = c->ClientBounds();
    int x = r.left, y = r.top, cx = r.right - r.left, cy = r.bottom - r.top;
    if (auto* b = dynamic_cast<ui::BevelFrame*>(c); b != nullptr && b->shape != ui::BevelShape::Box) {
      y = b->shape == ui::BevelShape::BottomLine ? r.bottom - 2 : r.top;
      cy = 2;
    }
    SetWindowPos(w, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(c->GetFont(), ppi)), FALSE);
    EnableWindow(w, c->OwnEnabled() && c->Enabled());
    std::wstring text = Wide(c->Caption());
    if (dynamic_cast<ui::UpDown*>(c) != nullptr) text.clear();
    std::wstring now(static_cast<size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
    now.resize(static_cast<size_t>(GetWindowTextW(w, now.data(), static_cast<int>(now.size()))));
    if (dynamic_cast<ui::Memo*>(c) != nullptr) {
      // The library's line breaks are "\n"; the edit control's are CR LF.
      std::wstring crlf;
      for (wchar_t ch : text) {
        if (ch == L'\n') crlf += L'\r';
        crlf += ch;
      }
      text = crlf;
    }
    if (text != now) SetWindowTextW(w, text.c_str());
    // A memo whose whole text the program selected shows it selected, so
    // typing replaces it.
    if (auto* m = dynamic_cast<ui::Memo*>(c); m != nullptr && m->selLength != 0 && m->selLength == m->Text().size())
      SendMessageW(w, EM_SETSEL, 0, -1);
    if (auto* k = dynamic_cast<ui::CheckBox*>(c)) SendMessageW(w, BM_SETCHECK, k->Checked() ? BST_CHECKED : 0, 0);
    if (auto* o = dynamic_cast<ui::RadioButton*>(c)) SendMessageW(w, BM_SETCHECK, o->Checked() ? BST_CHECKED : 0, 0);
    ShowWindow(w, c->Showing() ? SW_SHOWNA : SW_HIDE);
    InvalidateRect(w, nullptr, TRUE);
  }
  InvalidateRect(h, nullptr, FALSE);
  if (ui::Control* active = form.ActiveControl()) {
    for (auto& [c, w] : d.children)
      if (c == active && w != nullptr && GetFocus() != w && IsWindowVisible(h)) SetFocus(w);
  }
  d.syncing = false;
}

// The native child of the dialog's active control, if it has one.
HWND BackendState::ActiveChild(Form& f) {
  auto it = dialogs.find(&f);
  ui::Control* active = f.ActiveControl();
  if (it == dialogs.end() || active == nullptr) return nullptr;
  for (auto& [c, w] : it->second.children)
    if (c == active) return w;
  return nullptr;
}

// Keys a dialog leaves to the library: Tab, Enter, Esc, F1, the arrows in a
// radio group, and Up and Down in a number field, which step its up-down as
// the system's up-down does (Left and Right stay the edit's, for the caret).
// True when the key was taken.
bool BackendState::DialogKey(const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  HWND parent = GetParent(msg.hwnd);
  if (parent == nullptr) return false;
  Form* f = FormOf(parent);
  if (f == nullptr) return false;
  auto it = dialogs.find(f);
  if (it == dialogs.end()) return false;
  ui::Control* c = it->second.ControlOf(msg.hwnd);
  UINT vk = static_cast<UINT>(msg.wParam);
  bool arrows = vk == VK_UP || vk == VK_DOWN || vk == VK_LEFT || vk == VK_RIGHT;
  auto* field = dynamic_cast<ui::Edit*>(c);
  bool step = (vk == VK_UP || vk == VK_DOWN) && field != nullptr && field->upDown != nullptr;
  if (!(vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_F1 || step ||
        (arrows && dynamic_cast<ui::RadioButton*>(c) != nullptr)))
    return false;
  ui::input::KeyDown(*f, static_cast<uint16_t>(vk), KeyShift());
  return true;
}

// The installed face the system draws this font with, as the font dialog
// lists it: a face name the system maps to another (a substitution) gives
// the family it draws with, and the vertical twin of a face ("@" and its
// name) is never offered for it. Empty when none of them is listed.
std::wstring BackendState::DrawingFace(HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  std::wstring name;
  UINT size = GetOutlineTextMetricsW(dc, 0, nullptr);
  if (size >= sizeof(OUTLINETEXTMETRICW)) {
    std::vector<char> buffer(size);
    auto* otm = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
    if (GetOutlineTextMetricsW(dc, size, otm) != 0 && reinterpret_cast<uintptr_t>(otm->otmpFamilyName) < size)
      name = reinterpret_cast<const wchar_t*>(buffer.data() + reinterpret_cast<uintptr_t>(otm->otmpFamilyName));
  }
  if (name.empty() || !Fonts::FaceInstalled(name)) {
    wchar_t face[LF_FACESIZE] = {};
    if (GetTextFaceW(dc, LF_FACESIZE, face) > 0) name = face;
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  if (!name.empty() && name.front() == L'@') name.erase(0, 1);
  return Fonts::FaceInstalled(name) ? name : std::wstring();
}

// A monochrome cursor of the system's cursor size from a two-colour image
// (the image at the top left, the rest transparent): AND 1 XOR 0 leaves the
// screen, AND 0 paints XOR's colour.
HCURSOR BackendState::CursorFor(const ui::CursorImage& image) {
  auto [it, added] = cursors.try_emplace(&image, nullptr);
  if (!added) return it->second;
  const int w = std::max(GetSystemMetrics(SM_CXCURSOR), image.width);
  const int h = std::max(GetSystemMetrics(SM_CYCURSOR), image.height);
  const int stride = (w + 15) / 16 * 2;
  std::vector<BYTE> andPlane(static_cast<size_t>(stride * h), 0xFF), xorPlane(static_cast<size_t>(stride * h), 0);
  for (int y = 0; y < image.height; ++y) {
    const char* row = image.rows[y];
    for (int x = 0; x < image.width && row[x] != '\0'; ++x) {
      if (row[x] != 'X' && row[x] != 'o') continue;
      const size_t at = static_cast<size_t>(y * stride + x / 8);
      const BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
      andPlane[at] &= static_cast<BYTE>(~bit);
      if (row[x] == 'o') xorPlane[at] |= bit;
    }
  }
  it->second = CreateCursor(instance, image.hotX, image.hotY, w, h, andPlane.data(), xorPlane.data());
  return it->second;
}

// WM_SETCURSOR of a dialog: the cursor of the control under the pointer,
// from the screen's table. A button reports its own window; a label is
// transparent to the pointer, so the dialog reports itself and the label is
// found as the library finds it for the pointer's input. False leaves the
// arrow to the system.
bool BackendState::ControlCursor(HWND dialog, Form& f, HWND over) {
  auto it = dialogs.find(&f);
  if (it == dialogs.end()) return false;
  ui::Control* c = over != dialog ? it->second.ControlOf(over) : nullptr;
  if (over == dialog) {
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(dialog, &p);
    c = f.ControlAt({p.x, p.y});
  }
  if (c == nullptr || c->cursor == 0) return false;
  const ui::CursorImage* image = ui::App().screen.Cursor(c->cursor);
  if (image == nullptr) return false;
  SetCursor(CursorFor(*image));
  return true;
}

std::optional<LRESULT> DialogMessage(BackendState* s, HWND h, Form* f, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SETFOCUS:
      // A dialog given the focus (reactivated after a system dialog it opened
      // closed, by whatever means) passes it on to its active control.
      if (HWND control = s->ActiveChild(*f)) {
        SetFocus(control);
        return 0;
      }
      break;
    case WM_SETCURSOR:
      if (LOWORD(lp) == HTCLIENT && s->ControlCursor(h, *f, reinterpret_cast<HWND>(wp))) return TRUE;
      break;
    case WM_COMMAND: {
      auto it = s->dialogs.find(f);
      if (it == s->dialogs.end() || it->second.syncing) return 0;
      HWND child = reinterpret_cast<HWND>(lp);
      ui::Control* c = it->second.ControlOf(child);
      if (c == nullptr) return 0;
      UINT code = HIWORD(wp);
      if (code == BN_CLICKED && dynamic_cast<ui::UpDown*>(c) != nullptr) {
        // The upper half is the up arrow.
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(child, &p);
        RECT r;
        GetClientRect(child, &r);
        ui::input::ControlStep(*c, p.y < r.bottom / 2 ? +1 : -1);
      } else if (code == BN_CLICKED) {
        ui::input::ControlClick(*c);
      } else if (code == EN_CHANGE) {
        std::wstring text(static_cast<size_t>(GetWindowTextLengthW(child)) + 1, L'\0');
        text.resize(static_cast<size_t>(GetWindowTextW(child, text.data(), static_cast<int>(text.size()))));
        std::wstring lf;
        for (wchar_t ch : text)
          if (ch != L'\r') lf += ch;
        ui::input::ControlText(*c, Utf8(lf));
      } else if ((code == EN_SETFOCUS || code == BN_SETFOCUS) && c != f->ActiveControl()) {
        ui::input::ControlFocus(*c);
      }
      return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN: {
      auto it = s->dialogs.find(f);
      ui::Control* c = it != s->dialogs.end() ? it->second.ControlOf(reinterpret_cast<HWND>(lp)) : nullptr;
      if (c == nullptr) break;
      HDC dc = reinterpret_cast<HDC>(wp);
      SetTextColor(dc, Resolve(c->GetFont().color));
      COLORREF back = Resolve(c->GetColor());
      SetBkColor(dc, back);
      return reinterpret_cast<LRESULT>(s->Brush(back));
    }
    case WM_DRAWITEM: {
      auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      RECT up = di->rcItem, down = di->rcItem;
      up.bottom = down.top = (di->rcItem.top + di->rcItem.bottom) / 2;
      UINT pushed = (di->itemState & ODS_SELECTED) ? DFCS_PUSHED : 0;
      DrawFrameControl(di->hDC, &up, DFC_SCROLL, DFCS_SCROLLUP | pushed);
      DrawFrameControl(di->hDC, &down, DFC_SCROLL, DFCS_SCROLLDOWN | pushed);
      return TRUE;
    }
    default: break;
  }
  return std::nullopt;
}

void Win32Backend::MessageBox(const std::string& caption, const std::string& text, ui::BoxIcon icon) {
  std::wstring c = Wide(caption), t = Wide(text);
  ThemedControls themed;
  MessageBoxW(s_->app, t.c_str(), c.c_str(), MB_OK | (icon == ui::BoxIcon::Error ? MB_ICONERROR : MB_ICONINFORMATION));
}

namespace {

// A system dialog closed with the pointer leaves its owner active with the
// focus on the owner itself: the control that had it gets it back.
template <typename Run>
bool WithFocusKept(Run run) {
  HWND had = GetFocus();
  const bool result = run();
  if (had != nullptr && IsWindow(had) && IsWindowEnabled(had) && IsWindowVisible(had)) SetFocus(had);
  return result;
}

}  // namespace

// The system's font dialog, opened on the current font with its colour among
// the effects. It lists the installed faces only, so it opens on the face that
// draws the font, at the font's own size; vertical ("@") faces are left out of
// the list. What the user left as it was keeps the stored value: a face drawn
// by a substitute keeps its name, a size beyond what is drawn keeps its size.
bool Win32Backend::ChooseFont(ui::Font& font) {
  static auto* chooseFont = Late<decltype(::ChooseFontW)>("comdlg32.dll!ChooseFontW");
  if (chooseFont == nullptr) return false;
  ThemedControls themed;
  const int ppi = s_->Ppi();
  HFONT drawn = s_->FontFor(font, ppi);
  LOGFONTW lf{};
  GetObjectW(drawn, sizeof lf, &lf);
  std::wstring shown = s_->DrawingFace(drawn);
  if (shown.empty()) {
    // Nothing listed draws it: the face the system draws dialogs with.
    shown = s_->DrawingFace(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  }
  std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), L'\0');
  shown.copy(lf.lfFaceName, LF_FACESIZE - 1);
  const LONG shownHeight = lf.lfHeight;
  const COLORREF shownColor = Resolve(font.color);
  CHOOSEFONTW cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = GetActiveWindow();
  cf.lpLogFont = &lf;
  cf.Flags = CF_INITTOLOGFONTSTRUCT | CF_SCREENFONTS | CF_EFFECTS | CF_NOVERTFONTS;
  cf.rgbColors = shownColor;
  const bool chosen = WithFocusKept([&] { return chooseFont(&cf) != 0; });
  if (!chosen) return false;
  if (std::wstring_view(lf.lfFaceName) != shown) {
    font.SetName(Utf8(lf.lfFaceName));
    font.charset = lf.lfCharSet;
  }
  if (lf.lfHeight != shownHeight && cf.iPointSize != int64_t(font.size) * 10)
    font.size = std::max(1, (cf.iPointSize + 5) / 10);
  font.style =
      static_cast<ui::FontStyles>((lf.lfWeight >= FW_BOLD ? ui::fsBold : 0) | (lf.lfItalic ? ui::fsItalic : 0) |
                                  (lf.lfUnderline ? ui::fsUnderline : 0) | (lf.lfStrikeOut ? ui::fsStrikeOut : 0));
  if (cf.rgbColors != shownColor) font.color = static_cast<ui::Color>(cf.rgbColors);
  return true;
}

// The system's colour dialog, opened on the current colour; the custom
// colours the user made stay for the next opening.
bool Win32Backend::ChooseColor(ui::Color& color) {
  static auto* chooseColor = Late<decltype(::ChooseColorW)>("comdlg32.dll!ChooseColorW");
  if (chooseColor == nullptr) return false;
  ThemedControls themed;
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = GetActiveWindow();
  cc.rgbResult = Resolve(color);
  cc.lpCustColors = s_->customColors;
  // Opened with the part where custom colours are made.
  cc.Flags = CC_RGBINIT | CC_ANYCOLOR | CC_FULLOPEN;
  if (!WithFocusKept([&] { return chooseColor(&cc) != 0; })) return false;
  color = static_cast<ui::Color>(cc.rgbResult);
  return true;
}

}  // namespace platform::win32
