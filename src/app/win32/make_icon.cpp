// Writes the program icon as a Windows icon file, for the resource compiler:
// one 32-bit image with its mask per size of the pixel table.
//
//   make_icon OUT.ico
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "resources/main_icon.h"

namespace {

void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8 & 0xFF));
}

void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// BITMAPINFOHEADER, the colour rows bottom-up (blue, green, red, alpha), then
// the mask rows bottom-up, each padded to 32 bits; a set bit is transparent.
std::string Image(const ui::IconImage& image) {
  auto w = static_cast<uint32_t>(image.width), h = static_cast<uint32_t>(image.height);
  uint32_t maskStride = (w + 31) / 32 * 4;
  std::string out;
  for (uint32_t v : {40u, w, 2 * h}) Put32(out, v);
  Put16(out, 1);
  Put16(out, 32);
  for (uint32_t v : {0u, w * h * 4 + maskStride * h, 0u, 0u, 0u, 0u}) Put32(out, v);
  for (uint32_t y = h; y-- > 0;)
    for (uint32_t x = 0; x < w; ++x) Put32(out, image.argb[y * w + x]);
  for (uint32_t y = h; y-- > 0;) {
    std::string row(maskStride, '\0');
    for (uint32_t x = 0; x < w; ++x)
      if ((image.argb[y * w + x] >> 24) == 0) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    out += row;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon OUT.ico\n");
    return 2;
  }
  const ui::Icon& icon = zorplin::res::MainIcon();
  std::vector<std::string> images;
  for (const ui::IconImage& i : icon.images) images.push_back(Image(i));
  std::string file;
  Put16(file, 0);
  Put16(file, 1);  // an icon
  Put16(file, static_cast<uint32_t>(images.size()));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (size_t n = 0; n < images.size(); ++n) {
    const ui::IconImage& i = icon.images[n];
    file.push_back(static_cast<char>(i.width >= 256 ? 0 : i.width));
    file.push_back(static_cast<char>(i.height >= 256 ? 0 : i.height));
    file.push_back(0);  // no palette
    file.push_back(0);
    Put16(file, 1);
    Put16(file, 32);
    Put32(file, static_cast<uint32_t>(images[n].size()));
    Put32(file, offset);
    offset += static_cast<uint32_t>(images[n].size());
  }
  for (const std::string& i : images) file += i;
  std::ofstream out(argv[1], std::ios::binary);
  out << file;
  return out.good() ? 0 : 1;
}
