#pragma once
// RGBA pixel bitmaps: screenshots read back from the renderer, written as PNG.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace zl {

struct Bitmap {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // rows from the top, 4 bytes a pixel

  Bitmap() = default;
  Bitmap(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
  bool empty() const { return width <= 0 || height <= 0; }
  // The pixel at (x, y) in screen pixels from the bottom left, as the game's screen counts.
  Color At(int x, int y) const;
  // Average colour over a rectangle in screen pixels from the bottom left (clipped).
  Color Average(Rect r) const;
  // A copy scaled down by an integer factor (box filter), for small previews.
  Bitmap Downscaled(int factor) const;
};

// Writes a PNG; false (with `error` filled) when the file cannot be written.
bool WritePng(const Bitmap& image, const std::filesystem::path& file, std::string* error = nullptr);

}  // namespace zl
