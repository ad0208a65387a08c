#include "platform/win32/win32_backend.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/win32/win32.h"
#include "ui/application.h"
#include "ui/control.h"
#include "ui/controls.h"
#include "ui/desktop.h"
#include "ui/exception.h"
#include "ui/form.h"
#include "ui/icon.h"
#include "ui/input.h"
#include "ui/notify_icon.h"
#include "ui/screen.h"
#include "ui/timer.h"

// After the library's headers: windows.h defines macros named like the
// library's virtual-key and message constants, and like the Backend's
// MessageBox, ShellExecute, WinHelp, ChooseFont and ChooseColor.
#include "platform/win32/fonts.h"
#include "platform/win32/late_bound.h"
#undef MessageBox
#undef ShellExecute
#undef WinHelp
#undef ChooseFont
#undef ChooseColor

namespace platform::win32 {

using ui::Form;

namespace {

// Posted to the application window: run the library's posted work.
constexpr UINT kWakeMessage = WM_APP + 1;
// Posted to the application window: F1 was pressed in the open menu.
constexpr UINT kMenuHelpMessage = WM_APP + 2;

Form* FormOf(HWND h) { return reinterpret_cast<Form*>(GetWindowLongPtrW(h, GWLP_USERDATA)); }
HWND WindowOf(ui::NativeHandle h) { return reinterpret_cast<HWND>(h); }

COLORREF Resolve(ui::Color c) {
  return ui::IsSystemColor(c) ? GetSysColor(static_cast<int>(ui::SystemColorIndex(c))) : static_cast<COLORREF>(c);
}

ui::ShiftState ShiftFrom(WPARAM keys) {
  ui::ShiftState s = 0;
  if (keys & MK_SHIFT) s |= ui::ssShift;
  if (keys & MK_CONTROL) s |= ui::ssCtrl;
  if (keys & MK_LBUTTON) s |= ui::ssLeft;
  if (keys & MK_RBUTTON) s |= ui::ssRight;
  if (keys & MK_MBUTTON) s |= ui::ssMiddle;
  if (GetKeyState(VK_MENU) < 0) s |= ui::ssAlt;
  return s;
}

ui::ShiftState KeyShift() {
  ui::ShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ui::ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ui::ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s |= ui::ssAlt;
  return s;
}

// The pointer where the message was made, in screen coordinates: a window
// dragged under the pointer has moved since, so its client coordinates would
// be off by the drag.
ui::Point MessagePoint() {
  DWORD p = GetMessagePos();
  return {static_cast<short>(LOWORD(p)), static_cast<short>(HIWORD(p))};
}

// A screen point as the library maps it to the form's client area: the
// library puts the client area at the window's corner (inside the frame
// line), a captioned window has it below the caption and inside the frame.
ui::Point LibraryPoint(HWND h, const Form& f, ui::Point screen) {
  RECT outer;
  POINT client{0, 0};
  if (!GetWindowRect(h, &outer) || !ClientToScreen(h, &client)) return screen;
  return {screen.x - (client.x - outer.left - f.FrameWidth()), screen.y - (client.y - outer.top - f.FrameWidth())};
}

// An icon of the program's pixel table: 32-bit colour with its alpha, and the
// mask from the alpha for the systems that draw with the mask.
HICON MakeIcon(const ui::IconImage& image) {
  BITMAPV5HEADER h{};
  h.bV5Size = sizeof h;
  h.bV5Width = image.width;
  h.bV5Height = -image.height;  // top-down, as the table runs
  h.bV5Planes = 1;
  h.bV5BitCount = 32;
  h.bV5Compression = BI_BITFIELDS;
  h.bV5RedMask = 0x00FF0000;
  h.bV5GreenMask = 0x0000FF00;
  h.bV5BlueMask = 0x000000FF;
  h.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC dc = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, dc);
  if (colour == nullptr) return nullptr;
  std::memcpy(bits, image.argb.data(), image.argb.size() * sizeof(uint32_t));
  // The mask: a set bit is a transparent pixel; rows are padded to 16 bits.
  size_t stride = static_cast<size_t>((image.width + 15) / 16 * 2);
  std::vector<uint8_t> mask(stride * static_cast<size_t>(image.height), 0);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if ((image.argb[static_cast<size_t>(y * image.width + x)] >> 24) == 0)
        mask[static_cast<size_t>(y) * stride + static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
  HBITMAP monochrome = CreateBitmap(image.width, image.height, 1, 1, mask.data());
  ICONINFO info{TRUE, 0, 0, monochrome, colour};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(colour);
  DeleteObject(monochrome);
  return icon;
}

}  // namespace

// A dialog form's native child controls, in the order of its table.
struct Dialog {
  std::vector<std::pair<ui::Control*, HWND>> children;
  // Set while the backend writes the controls, so their notifications are
  // not taken for the user's.
  bool syncing = false;
  UINT nextId = 100;
  ui::Control* ControlOf(HWND h) const {
    for (auto& [c, w] : children)
      if (w == h) return c;
    return nullptr;
  }
};

struct BackendState {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  std::unordered_map<Form*, Dialog> dialogs;
  std::map<COLORREF, HBRUSH> brushes;
  COLORREF customColors[16] = {};
  std::wstring buttonClass, appClass;
  HWND app = nullptr;
  bool wakePending = false;
  bool menuHelpPending = false;
  UINT_PTR nextTimerId = 1;
  std::unordered_map<ui::Timer*, UINT_PTR> timerIds;
  std::unordered_map<UINT_PTR, ui::Timer*> timers;
  const ui::ProgramIdentity& identity;
  Fonts fonts{identity};
  Win32Backend& backend;

  // Icons made from the program's pixel tables, by table and size.
  std::map<std::pair<const ui::Icon*, int>, HICON> icons;
  // The notification-area icons added, by window and id, to add again when
  // the shell restarts.
  std::map<std::pair<HWND, UINT>, NOTIFYICONDATAA> trayIcons;
  // Until the first buttons are drawn the icons only wait here: the shell is
  // loaded after them.
  bool trayPending = true;
  UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  // Cursors made from the screen's table, by image.
  std::unordered_map<const ui::CursorImage*, HCURSOR> cursors;

  BackendState(const ui::ProgramIdentity& id, Win32Backend& b) : identity(id), backend(b) {}
  ~BackendState() {
    for (auto& [key, record] : trayIcons)
      if (!trayPending) NotifyIconA(NIM_DELETE, &record);
    for (auto& [key, icon] : icons) DestroyIcon(icon);
    for (auto& [key, cursor] : cursors) DestroyCursor(cursor);
    for (auto& [key, brush] : brushes) DeleteObject(brush);
  }

  HBRUSH Brush(COLORREF c) {
    auto [it, added] = brushes.try_emplace(c, nullptr);
    if (added) it->second = CreateSolidBrush(c);
    return it->second;
  }

  // The native child for a dialog control. Labels take no pointer input of
  // their own (a static control is transparent to it), so it reaches the
  // dialog's window, where the library finds the label under the pointer.
  HWND MakeControl(HWND dialog, ui::Control& c, UINT id) {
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
  void EnsureChildren(Form& form, HWND h, Dialog& d) {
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

  void SyncDialog(Form& form, HWND h, Dialog& d) {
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
  HWND ActiveChild(Form& f) {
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
  bool DialogKey(const MSG& msg) {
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

  // The image of the icon nearest the size asked for, made once.
  HICON IconFor(const ui::Icon* icon, int size) {
    if (icon == nullptr || icon->images.empty()) return nullptr;
    auto [it, added] = icons.try_emplace({icon, size}, nullptr);
    if (added) {
      const ui::IconImage* best = &icon->images.front();
      for (const ui::IconImage& i : icon->images)
        if (std::abs(i.width - size) < std::abs(best->width - size)) best = &i;
      it->second = MakeIcon(*best);
    }
    return it->second;
  }

  // The installed face the system draws this font with, as the font dialog
  // lists it: a face name the system maps to another (a substitution) gives
  // the family it draws with, and the vertical twin of a face ("@" and its
  // name) is never offered for it. Empty when none of them is listed.
  std::wstring DrawingFace(HFONT font) {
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

  HFONT FontFor(const ui::Font& f, int ppi) { return fonts.FontFor(f, ppi); }

  int Ppi() {
    HDC dc = GetDC(nullptr);
    int ppi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return ppi > 0 ? ppi : 96;
  }

  // The whole client area: the form's colour, and each panel's bevel and text.
  void Paint(HWND h, Form& form) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT client;
    GetClientRect(h, &client);
    HBRUSH back = CreateSolidBrush(Resolve(form.GetColor()));
    FillRect(dc, &client, back);
    DeleteObject(back);
    const ui::Font& font = form.GetFont();
    HGDIOBJ old = SelectObject(dc, FontFor(font, Ppi()));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, Resolve(font.color));
    for (ui::Control* c : form.Controls()) {
      auto* panel = dynamic_cast<ui::Panel*>(c);
      if (panel == nullptr) continue;
      RECT r =
          panel->align == ui::Align::Client ? client : RECT{c->left, c->top, c->left + c->width, c->top + c->height};
      if (panel->BevelOuter() != ui::Bevel::None) {
        bool raised = panel->BevelOuter() == ui::Bevel::Raised;
        UINT edge = panel->bevelWidth >= 2 ? (raised ? EDGE_RAISED : EDGE_SUNKEN)
                                           : (raised ? BDR_RAISEDINNER : BDR_SUNKENOUTER);
        RECT e = r;
        DrawEdge(dc, &e, edge, BF_RECT);
      }
      std::wstring text = Wide(panel->Caption());
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    SelectObject(dc, old);
    EndPaint(h, &ps);
  }

  // A monochrome cursor of the system's cursor size from a two-colour image
  // (the image at the top left, the rest transparent): AND 1 XOR 0 leaves the
  // screen, AND 0 paints XOR's colour.
  HCURSOR CursorFor(const ui::CursorImage& image) {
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
  bool ControlCursor(HWND dialog, Form& f, HWND over) {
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

  static LRESULT CALLBACK AppProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK FormProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
};

namespace {

// The backend's state hangs on the application window, which owns every other.
BackendState* StateOf(HWND app) { return reinterpret_cast<BackendState*>(GetWindowLongPtrW(app, GWLP_USERDATA)); }

// Each window keeps what it was made for (the state, or the form) as its user data.
LRESULT KeepCreateParam(HWND h, WPARAM wp, LPARAM lp) {
  auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
  SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  return DefWindowProcW(h, WM_NCCREATE, wp, lp);
}

}  // namespace

LRESULT CALLBACK BackendState::AppProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) return KeepCreateParam(h, wp, lp);
  BackendState* s = StateOf(h);
  if (s != nullptr && msg == kWakeMessage) {
    s->wakePending = false;
    if (ui::Application::Exists()) {
      ui::Application& app = ui::App();
      app.RunPosted();
      app.FlushDirty();
      if (app.HasPosted() && !s->wakePending) {
        s->wakePending = true;
        PostMessageW(s->app, kWakeMessage, 0, 0);
      }
    }
    return 0;
  }
  if (s != nullptr && msg == s->taskbarCreated && msg != 0) {
    // The shell started again and knows no icon: add them all again.
    if (!s->trayPending)
      for (auto& [key, record] : s->trayIcons) NotifyIconA(NIM_ADD, &record);
    return 0;
  }
  // F1 while a menu is open: the menu's loop sends it to the menu's owner.
  // The menu closes and the request runs after its loop: a box shown inside
  // it left Wine's menu half closed. Wine sends it twice for one press.
  if (s != nullptr && msg == WM_HELP) {
    if (reinterpret_cast<const HELPINFO*>(lp)->iContextType == HELPINFO_MENUITEM && !s->menuHelpPending) {
      s->menuHelpPending = true;
      EndMenu();
      PostMessageW(h, kMenuHelpMessage, 0, 0);
    }
    return TRUE;
  }
  if (s != nullptr && msg == kMenuHelpMessage) {
    s->menuHelpPending = false;
    ui::input::MenuHelp();
    return 0;
  }
  if (msg == WM_QUERYENDSESSION) return TRUE;
  if (s != nullptr && msg == WM_ENDSESSION) {
    // The session ends: everything closes as when the main form closes, and
    // the program ends before the answer, after which the system may end it.
    if (wp && ui::Application::Exists()) {
      ui::Application& app = ui::App();
      if (!app.Terminated()) {
        ui::input::EndSession();
        app.RunNested([&] { return app.Terminated(); });
      }
      if (s->backend.onSessionEnd) s->backend.onSessionEnd();
    }
    return 0;
  }
  if (s != nullptr && msg == WM_TIMER) {
    auto it = s->timers.find(wp);
    // A tick already queued when its timer was stopped finds nothing.
    if (it != s->timers.end()) ui::input::TimerTick(*it->second);
    return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

LRESULT CALLBACK BackendState::FormProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) return KeepCreateParam(h, wp, lp);
  Form* f = FormOf(h);
  BackendState* s = f != nullptr ? StateOf(GetWindow(h, GW_OWNER)) : nullptr;
  if (s == nullptr) return DefWindowProcW(h, msg, wp, lp);
  auto press = [&](ui::MouseButton b, ui::ShiftState extra) {
    SetCapture(h);
    ui::input::MouseDown(*f, b, ShiftFrom(wp) | extra, LibraryPoint(h, *f, MessagePoint()));
    return 0;
  };
  auto release = [&](ui::MouseButton b) {
    if ((wp & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0) ReleaseCapture();
    ui::input::MouseUp(*f, b, ShiftFrom(wp), LibraryPoint(h, *f, MessagePoint()));
    return 0;
  };
  switch (msg) {
    case WM_PAINT: s->Paint(h, *f); return 0;
    case WM_ERASEBKGND: return 1;  // WM_PAINT fills it all
    case WM_LBUTTONDOWN: return press(ui::MouseButton::Left, 0);
    case WM_LBUTTONDBLCLK: return press(ui::MouseButton::Left, ui::ssDouble);
    case WM_RBUTTONDOWN: return press(ui::MouseButton::Right, 0);
    case WM_RBUTTONDBLCLK: return press(ui::MouseButton::Right, ui::ssDouble);
    case WM_MBUTTONDOWN: return press(ui::MouseButton::Middle, 0);
    case WM_MBUTTONDBLCLK: return press(ui::MouseButton::Middle, ui::ssDouble);
    case WM_LBUTTONUP: return release(ui::MouseButton::Left);
    case WM_RBUTTONUP: return release(ui::MouseButton::Right);
    case WM_MBUTTONUP: return release(ui::MouseButton::Middle);
    case WM_MOUSEMOVE: ui::input::MouseMove(*f, ShiftFrom(wp), LibraryPoint(h, *f, MessagePoint())); return 0;
    case WM_KEYDOWN: ui::input::KeyDown(*f, static_cast<uint16_t>(wp), KeyShift()); return 0;
    // The library opens the context menu at the right button's release.
    case WM_CONTEXTMENU: return 0;
    case WM_CLOSE: ui::input::CloseRequest(*f); return 0;
    case WM_WINDOWPOSCHANGED: {
      // Moved by the window manager, the user or another program: the form
      // follows. The program's own moves come back here as the place it has.
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lp);
      if (!(pos->flags & SWP_NOMOVE)) ui::input::WindowMoved(*f, {pos->x, pos->y});
      break;
    }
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
  // The program's own messages (the notification icon's callback).
  if (msg >= WM_USER && msg < 0xC000) {
    ui::input::WindowMessage(*f, msg, wp, lp);
    return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

Win32Backend::Win32Backend(ui::System& system, const ui::ProgramIdentity& identity)
    : Backend(system), s_(std::make_unique<BackendState>(identity, *this)) {
  s_->buttonClass = Wide(identity.className);
  s_->appClass = s_->buttonClass + L".Application";
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.hInstance = s_->instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpfnWndProc = &BackendState::AppProc;
  wc.lpszClassName = s_->appClass.c_str();
  RegisterClassExW(&wc);
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &BackendState::FormProc;
  wc.lpszClassName = s_->buttonClass.c_str();
  RegisterClassExW(&wc);
  // The hidden window that owns every other: none of them gets a taskbar button.
  std::wstring title = Wide(identity.className);
  s_->app = CreateWindowExW(0, s_->appClass.c_str(), title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                            s_->instance, s_.get());
}

Win32Backend::~Win32Backend() {
  for (auto& [id, t] : s_->timers) KillTimer(s_->app, id);
  if (s_->app != nullptr) {
    SetWindowLongPtrW(s_->app, GWLP_USERDATA, 0);
    DestroyWindow(s_->app);
  }
}

std::string Win32Backend::CannotRun() const {
  return s_->app == nullptr ? "the application window could not be made" : std::string();
}

ui::Size Win32Backend::ScreenSize() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

ui::Rect Win32Backend::WorkArea() {
  RECT r{};
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0)) return {0, 0, ScreenSize().width, ScreenSize().height};
  return {r.left, r.top, r.right, r.bottom};
}

int Win32Backend::PixelsPerInch() { return s_->Ppi(); }

ui::TimeOfDay Win32Backend::LocalTime() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return {t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

ui::Point Win32Backend::CursorPos() {
  POINT p{};
  GetCursorPos(&p);
  return {p.x, p.y};
}

void Win32Backend::SetCursorPos(ui::Point p) { ::SetCursorPos(p.x, p.y); }

// Down now, or pressed since the last query.
bool Win32Backend::AsyncKeyDown(uint16_t vk) { return (GetAsyncKeyState(vk) & 0x8001) != 0; }

void Win32Backend::SetForeground(Form* f) {
  HWND h = f != nullptr && f->HandleAllocated() ? WindowOf(f->Handle()) : s_->app;
  SetForegroundWindow(h);
}

ui::TextExtent Win32Backend::MeasureText(const ui::Font& font, const std::string& text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, s_->FontFor(font, s_->Ppi()));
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
  return {size.cx, size.cy};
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
  for (auto it = s_->trayIcons.begin(); it != s_->trayIcons.end();) {
    if (it->first.first != w) {
      ++it;
      continue;
    }
    if (!s_->trayPending) NotifyIconA(NIM_DELETE, &it->second);
    it = s_->trayIcons.erase(it);
  }
  SetWindowLongPtrW(w, GWLP_USERDATA, 0);
  DestroyWindow(w);
}

void Win32Backend::UpdateNativeWindow(Form& f, uint8_t flags) {
  HWND h = WindowOf(f.Handle());
  // A button window that appears is moved, shown and activated in one call,
  // and painted whole as it appears: a press of many clones pays one trip to
  // the window system for each, as a window made in place and shown does.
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

bool Win32Backend::WaitAndDispatch() {
  if (s_->trayPending) {
    // The first buttons are drawn, then the icons go to the shell, before the
    // loop first waits.
    DispatchPending();
    s_->trayPending = false;
    for (auto it = s_->trayIcons.begin(); it != s_->trayIcons.end();)
      it = NotifyIconA(NIM_ADD, &it->second) ? std::next(it) : s_->trayIcons.erase(it);
  }
  MSG msg;
  if (GetMessageW(&msg, nullptr, 0, 0) <= 0) return false;
  if (s_->DialogKey(msg)) return true;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

void Win32Backend::DispatchPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (s_->DialogKey(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Win32Backend::Wake() {
  if (s_->wakePending) return;
  s_->wakePending = true;
  PostMessageW(s_->app, kWakeMessage, 0, 0);
}

void Win32Backend::StartTimer(ui::Timer& t, uint32_t ms) {
  auto [it, added] = s_->timerIds.try_emplace(&t, 0);
  if (added) {
    it->second = s_->nextTimerId++;
    s_->timers[it->second] = &t;
  }
  SetTimer(s_->app, it->second, std::clamp<UINT>(ms, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM), nullptr);
}

void Win32Backend::StopTimer(ui::Timer& t) {
  auto it = s_->timerIds.find(&t);
  if (it == s_->timerIds.end()) return;
  KillTimer(s_->app, it->second);
  s_->timers.erase(it->second);
  s_->timerIds.erase(it);
}

int Win32Backend::TrackPopupMenu(const std::vector<ui::MenuEntry>& entries, ui::Point at) {
  ThemedControls themed;
  HMENU menu = CreatePopupMenu();
  for (size_t i = 0; i < entries.size(); ++i) {
    const ui::MenuEntry& e = entries[i];
    if (e.separator) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    UINT flags = MF_STRING | (e.checked ? MF_CHECKED : 0) | (e.enabled ? MF_ENABLED : MF_GRAYED);
    std::wstring caption = Wide(e.caption);
    AppendMenuW(menu, flags, i + 1, caption.c_str());
  }
  int chosen = ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0,
                                s_->app, nullptr);
  DestroyMenu(menu);
  if (chosen <= 0 || static_cast<size_t>(chosen) > entries.size()) return -1;
  return entries[static_cast<size_t>(chosen) - 1].itemIndex;
}

void Win32Backend::MessageBox(const std::string& caption, const std::string& text, ui::BoxIcon icon) {
  std::wstring c = Wide(caption), t = Wide(text);
  ThemedControls themed;
  MessageBoxW(s_->app, t.c_str(), c.c_str(), MB_OK | (icon == ui::BoxIcon::Error ? MB_ICONERROR : MB_ICONINFORMATION));
}

// The record the program keeps is laid out as its own structure; the shell
// gets the 88-byte record of the first version, its tip in the system's code
// page.
bool Win32Backend::NotifyIcon(uint32_t message, const ui::NotifyIconData& data) {
  NOTIFYICONDATAA record{};
  record.cbSize = NOTIFYICONDATAA_V1_SIZE;
  record.hWnd = WindowOf(data.hWnd);
  record.uID = data.uID;
  record.uFlags = data.uFlags & (NIF_MESSAGE | NIF_ICON | NIF_TIP);
  record.uCallbackMessage = data.uCallbackMessage;
  record.hIcon = s_->IconFor(data.hIcon, GetSystemMetrics(SM_CXSMICON));
  std::wstring tip = Wide(std::string(data.szTip, strnlen(data.szTip, sizeof data.szTip)));
  if (!tip.empty())
    WideCharToMultiByte(CP_ACP, 0, tip.c_str(), static_cast<int>(tip.size()), record.szTip, sizeof record.szTip - 1,
                        nullptr, nullptr);
  auto key = std::make_pair(record.hWnd, record.uID);
  // The library's message numbers are the shell's (NIM_ADD 0, NIM_DELETE 2).
  if (message == NIM_ADD) {
    if (!s_->trayPending && !NotifyIconA(NIM_ADD, &record)) return false;
    s_->trayIcons[key] = record;
    return true;
  }
  if (message == NIM_DELETE) {
    bool known = s_->trayIcons.erase(key) != 0;
    if (s_->trayPending) return known;
    return NotifyIconA(NIM_DELETE, &record) != 0;
  }
  return false;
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

namespace {

// A bare file name lies beside the executable, where the help viewer would
// look for it too.
std::wstring BesideExecutable(const std::string& file) {
  std::wstring name = Wide(file);
  const bool bare = name.find_first_of(L"\\/:") == std::wstring::npos;
  if (!bare) return name;
  std::wstring exe(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    if (n == 0) return name;
    if (n < exe.size()) {
      exe.resize(n);
      break;
    }
    exe.resize(exe.size() * 2);
  }
  return exe.substr(0, exe.find_last_of(L"\\/") + 1) + name;
}

bool IsFile(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// The help file itself when it is there; else the help document shipped in
// its place, at the same topic, in the user's browser; else the box a help
// viewer shows for a file it cannot open.
bool Win32Backend::WinHelp(ui::NativeHandle window, const std::string& file, uint32_t command, uint32_t data) {
  const std::wstring help = BesideExecutable(file);
  if (IsFile(help)) {
    std::string ansi(WideCharToMultiByte(CP_ACP, 0, help.c_str(), -1, nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte(CP_ACP, 0, help.c_str(), -1, ansi.data(), static_cast<int>(ansi.size()), nullptr, nullptr);
    HWND owner = window ? WindowOf(window) : s_->app;
    return WinHelpA(owner, ansi.c_str(), command, data) != 0;
  }
  if (command != HELP_CONTEXT) return true;  // the same numbers as the library's
  const std::wstring doc = BesideExecutable(ui::ChangeFileExt(file, ".html"));
  if (IsFile(doc)) {
    // The topic's own page, shipped beside the document, which the shell
    // opens by its plain path; without it the document's top.
    std::wstring page = Wide(ui::desktop::HelpContextPage(Utf8(doc), data));
    if (!IsFile(page)) page = doc;
    // The browser is what opens web addresses; a system without one for
    // them may still open pages.
    if (OpenAs(s_->app, L"http", page.c_str(), SW_SHOWNORMAL) ||
        ShellOpen(s_->app, L"open", page.c_str(), nullptr, nullptr, SW_SHOWNORMAL))
      return true;
  }
  if (ui::Application::Exists()) ui::desktop::ReportHelpFailure(Utf8(doc));
  return false;
}

void Win32Backend::ShellExecute(const std::string& verb, const std::string& file, const std::string& params,
                                const std::string& dir, int show) {
  std::wstring v = Wide(verb), f = Wide(file), p = Wide(params), d = Wide(dir);
  ShellOpen(s_->app, v.empty() ? nullptr : v.c_str(), f.c_str(), p.empty() ? nullptr : p.c_str(),
            d.empty() ? nullptr : d.c_str(), show);
}

}  // namespace platform::win32
