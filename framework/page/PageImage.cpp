/*
 * Turns encoded image bytes into pixels GDI can blend, and draws them. Decode lets GDI+ read the
 * bytes through a memory stream, then copies the locked pixels row by row into a DIB section. The
 * bitmap owns that pixel memory and m_bits only points into it, so both live and die together.
 * Draw selects the bitmap into a temporary DC, while PixelAt reads the same memory directly.
 */
#include "framework/page/PageImage.h"

#include <objidl.h>
#include <shlwapi.h>

#include <gdiplus.h>

#include <cstring>

namespace {

// GDI+ is started on first use and stays up for the life of the process.
bool EnsureGdiplus() {
    // The start is tried once and its result kept, so after a failed start each later Decode
    // returns null without another attempt.
    static ULONG_PTR token = 0;
    static const bool started = [] {
        Gdiplus::GdiplusStartupInput input;
        return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }();
    return started;
}

struct StreamRelease {
    void operator()(IStream* s) const {
        if (s != nullptr) s->Release();
    }
};

}  // namespace

std::unique_ptr<CPageImage> CPageImage::Decode(const std::string& bytes) {
    // The stream call takes a 32-bit length; the bound keeps the cast below from cutting off a
    // larger size.
    if (bytes.empty() || bytes.size() > 0x7fffffff || !EnsureGdiplus()) return nullptr;
    // Declared before the GDI+ bitmap so that it is released after it: GDI+ may read from the
    // stream for as long as the bitmap exists.
    std::unique_ptr<IStream, StreamRelease> stream(
        ::SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
    if (!stream) return nullptr;
    std::unique_ptr<Gdiplus::Bitmap> source(Gdiplus::Bitmap::FromStream(stream.get()));
    // FromStream can return an object that failed to load, so the status counts as well as the
    // pointer.
    if (!source || source->GetLastStatus() != Gdiplus::Ok) return nullptr;
    const UINT width = source->GetWidth();
    const UINT height = source->GetHeight();
    // Checked before any pixel memory is requested; at 8192 by 8192 the DIB takes 8192 * 8192 * 4
    // bytes, 256 MiB.
    if (width == 0 || height == 0 || width > static_cast<UINT>(kMaxSide) || height > static_cast<UINT>(kMaxSide)) {
        return nullptr;
    }

    std::unique_ptr<CPageImage> image(new CPageImage());
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = static_cast<LONG>(width);
    // A negative height makes the DIB top-down, so row y starts at byte y * width * 4.
    bi.bmiHeader.biHeight = -static_cast<LONG>(height);
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    image->m_bitmap.Reset(::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!image->m_bitmap || bits == nullptr) return nullptr;

    // GDI+ converts whatever the file holds into premultiplied BGRA, the layout
    // AlphaBlend wants; the first frame of an animation is the one selected by default.
    Gdiplus::Rect rect(0, 0, static_cast<INT>(width), static_cast<INT>(height));
    Gdiplus::BitmapData data{};
    if (source->LockBits(&rect, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) != Gdiplus::Ok) {
        return nullptr;
    }
    auto* dst = static_cast<BYTE*>(bits);
    const auto* src = static_cast<const BYTE*>(data.Scan0);
    for (UINT y = 0; y < height; ++y) {
        // Rows are copied singly because GDI+ chooses its own Stride, which may be padded or
        // negative; the signed offset handles both. With width 100, row 2 lands at byte 800.
        std::memcpy(dst + static_cast<size_t>(y) * width * 4, src + static_cast<ptrdiff_t>(y) * data.Stride,
                    static_cast<size_t>(width) * 4);
    }
    source->UnlockBits(&data);
    ::GdiFlush();
    image->m_bits = static_cast<const DWORD*>(bits);
    image->m_width = static_cast<int>(width);
    image->m_height = static_cast<int>(height);
    return image;
}

void CPageImage::Draw(HDC dc, int x, int y, int cx, int cy) const {
    if (cx <= 0 || cy <= 0) return;
    UniqueCreatedDc mem(::CreateCompatibleDC(dc));
    if (!mem) return;
    SelectObjectScope select(mem.Get(), m_bitmap.Get());
    // The constant alpha of 255 leaves the blending to each pixel's own alpha.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    if (cx != m_width || cy != m_height) ::SetStretchBltMode(dc, HALFTONE);
    ::AlphaBlend(dc, x, y, cx, cy, mem.Get(), 0, 0, m_width, m_height, blend);
}

DWORD CPageImage::PixelAt(int x, int y) const {
    if (m_bits == nullptr || x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    // With width 100, pixel (5, 2) is element 205. Points outside the image gave 0 above, the same
    // value as a fully transparent pixel.
    return m_bits[static_cast<size_t>(y) * m_width + x];
}
