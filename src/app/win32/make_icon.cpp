// Writes the program icon as a Windows icon file, for the resource compiler:
// the pixel table's own pictures as they are, then the larger views' sizes
// drawn from them; each a 32-bit image with its mask, the 256 one a PNG (the
// form Explorer reads for that size).
//
//   make_icon OUT.ico
#include <algorithm>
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

uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (char c : bytes) {
    crc ^= static_cast<uint8_t>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void PutBig32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift & 0xFF));
}

void Chunk(std::string& png, const char* type, const std::string& data) {
  PutBig32(png, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  PutBig32(png, Crc32(body));
}

// RGBA rows behind a filter byte each, in a zlib stream of stored blocks: no
// compressor to carry, and a lossless picture is all the file needs.
std::string Png(const ui::IconImage& image) {
  std::string raw;
  for (int32_t y = 0; y < image.height; ++y) {
    raw.push_back(0);
    for (int32_t x = 0; x < image.width; ++x) {
      uint32_t p = image.argb[static_cast<size_t>(y * image.width + x)];
      for (int shift : {16, 8, 0, 24}) raw.push_back(static_cast<char>(p >> shift & 0xFF));
    }
  }
  std::string z = "\x78\x01";
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    size_t n = std::min<size_t>(65535, raw.size() - at);
    z.push_back(at + n == raw.size() ? 1 : 0);
    Put16(z, static_cast<uint32_t>(n));
    Put16(z, static_cast<uint32_t>(~n & 0xFFFF));
    z += raw.substr(at, n);
  }
  uint32_t a = 1, b = 0;
  for (char c : raw) {
    a = (a + static_cast<uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  PutBig32(z, b << 16 | a);
  std::string header;
  PutBig32(header, static_cast<uint32_t>(image.width));
  PutBig32(header, static_cast<uint32_t>(image.height));
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", "");
  return png;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon OUT.ico\n");
    return 2;
  }
  std::vector<ui::IconImage> icon = zorplin::res::MainIcon().images;
  for (int size : {20, 24, 40, 48, 64, 256}) icon.push_back(zorplin::res::MainIconAt(size));
  std::vector<std::string> images;
  images.reserve(icon.size());
  for (const ui::IconImage& i : icon) images.push_back(i.width >= 256 ? Png(i) : Image(i));
  std::string file;
  Put16(file, 0);
  Put16(file, 1);  // an icon
  Put16(file, static_cast<uint32_t>(images.size()));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (size_t n = 0; n < images.size(); ++n) {
    const ui::IconImage& i = icon[n];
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
