// Icons of the Win32 backend from the program's pixel tables, and the
// notification area.
#include "platform/win32/state.h"

namespace platform::win32 {

namespace {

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

// The image of the icon nearest the size asked for, made once.
HICON BackendState::IconFor(const ui::Icon* icon, int size) {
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

// The first buttons are drawn: the icons go to the shell.
void BackendState::AddTrayIcons() {
  trayPending = false;
  for (auto it = trayIcons.begin(); it != trayIcons.end();)
    it = NotifyIconA(NIM_ADD, &it->second) ? std::next(it) : trayIcons.erase(it);
}

void BackendState::DropTrayIcons(HWND w) {
  for (auto it = trayIcons.begin(); it != trayIcons.end();) {
    if (it->first.first != w) {
      ++it;
      continue;
    }
    if (!trayPending) NotifyIconA(NIM_DELETE, &it->second);
    it = trayIcons.erase(it);
  }
}

std::optional<LRESULT> TrayMessage(BackendState* s, UINT msg) {
  if (s != nullptr && msg == s->taskbarCreated && msg != 0) {
    // The shell started again and knows no icon: add them all again.
    if (!s->trayPending)
      for (auto& [key, record] : s->trayIcons) NotifyIconA(NIM_ADD, &record);
    return 0;
  }
  return std::nullopt;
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

}  // namespace platform::win32
