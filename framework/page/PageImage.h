// A decoded page image: a 32-bit top-down DIB with premultiplied alpha, ready for
// AlphaBlend. Decoding is GDI+'s (JPEG, PNG with alpha, GIF's first frame, BMP).
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "framework/Handle.h"

class CPageImage {
public:
    // Larger images are refused: a page image never needs more, and the bound keeps a
    // damaged header from asking for gigabytes.
    static constexpr int kMaxSide = 8192;

    // The image in bytes, or null when GDI+ cannot decode it.
    static std::unique_ptr<CPageImage> Decode(const std::string& bytes);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Draws the image scaled into (x, y, cx, cy), blending by its alpha.
    void Draw(HDC dc, int x, int y, int cx, int cy) const;
    // The colour of one pixel as stored (premultiplied BGRA); for checks.
    DWORD PixelAt(int x, int y) const;

private:
    CPageImage() = default;

    UniqueBitmap m_bitmap;
    const DWORD* m_bits = nullptr;
    int m_width = 0;
    int m_height = 0;
};
