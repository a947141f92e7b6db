/*
 * Samples, averages, shrinks and saves RGBA bitmaps. Two vertical directions meet here: At and
 * Average count y from the bottom, while the stored rows, Downscaled and the PNG writer run from
 * the top. Average reads through At, so the flip is done in one place.
 */
#include "platform/render/bitmap.h"

#include <stb/stb_image_write.h>

#include <algorithm>

namespace zl {

Color Bitmap::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return Color::Clear();
  // With height 10, y = 0 reads stored row 9. The cast makes the index arithmetic size_t, so a
  // large image does not overflow int.
  const uint8_t* p = &rgba[(static_cast<size_t>(height - 1 - y) * width + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

Color Bitmap::Average(Rect r) const {
  // Edges are cut to whole pixels: x from 1.5 to 3.9 covers columns 1 and 2.
  int x0 = std::max(0, static_cast<int>(r.x)), y0 = std::max(0, static_cast<int>(r.y));
  int x1 = std::min(width, static_cast<int>(r.xMax())), y1 = std::min(height, static_cast<int>(r.yMax()));
  double sum[4] = {0, 0, 0, 0};
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      Color c = At(x, y);
      sum[0] += c.r, sum[1] += c.g, sum[2] += c.b, sum[3] += c.a;
      ++n;
    }
  if (n == 0) return Color::Clear();
  return {static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n), static_cast<float>(sum[2] / n),
          static_cast<float>(sum[3] / n)};
}

Bitmap Bitmap::Downscaled(int factor) const {
  if (factor <= 1) return *this;
  // The remainder is dropped: width 10 by factor 4 gives 2 columns, and source columns 8 and 9 are
  // not read.
  Bitmap out(width / factor, height / factor);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int dy = 0; dy < factor; ++dy)
          for (int dx = 0; dx < factor; ++dx)
            sum += rgba[((static_cast<size_t>(y) * factor + dy) * width + x * factor + dx) * 4 + c];
        out.rgba[(static_cast<size_t>(y) * out.width + x) * 4 + c] = static_cast<uint8_t>(sum / (factor * factor));
      }
  return out;
}

bool WritePng(const Bitmap& image, const std::filesystem::path& file, std::string* error) {
  if (image.empty()) {
    if (error) *error = "the image is empty";
    return false;
  }
  if (!stbi_write_png(file.string().c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
    if (error) *error = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace zl
