/*
 * Decodes a PNG, from the background resource or from memory, into a 32-bit top-down DIB section.
 * LoadPngResourceBitmap only finds and locks the resource and hands its bytes to CreatePngBitmap.
 * CreatePngBitmap decodes the bytes, makes the section and copies the pixels into it.
 */
#include "installer/look/png_resource_bitmap.h"

#include <vector>

#include "installer/look/look_resource_ids.h"
#include "installer/png/png_decoder.h"
#include "platform/app_framework/app_framework.h"

namespace perivox {

HBITMAP CreatePngBitmap(const void* data, std::size_t size) {
    PngDecoder decoder;
    std::vector<std::uint8_t> pixels;
    decoder.Decode(pixels, static_cast<const std::uint8_t*>(data), size);
    // A decode error or a zero width or height returns null before any GDI object is made.
    if (decoder.error != 0 || decoder.width == 0 || decoder.height == 0) return nullptr;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(decoder.width);
    info.bmiHeader.biHeight = -static_cast<LONG>(decoder.height);  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HDC screen = GetDC(nullptr);
    const HBITMAP section = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    // A section made without pixel memory is deleted, so a failure never hands back a bitmap.
    if (!section || !bits) {
        if (section) DeleteObject(section);
        return nullptr;
    }
    auto* out = static_cast<std::uint8_t*>(bits);
    const std::size_t count = static_cast<std::size_t>(decoder.width) * decoder.height;
    for (std::size_t i = 0; i < count; ++i) {
        // The decoder's R, G, B, A order becomes the DIB's B, G, R, A by swapping bytes 0 and 2.
        // For example, a pixel decoded as 10, 20, 30, 255 is stored as 30, 20, 10, 255.
        out[4 * i] = pixels[4 * i + 2];
        out[4 * i + 1] = pixels[4 * i + 1];
        out[4 * i + 2] = pixels[4 * i];
        out[4 * i + 3] = pixels[4 * i + 3];
    }
    return section;
}

HBITMAP LoadPngResourceBitmap() {
    const HMODULE module = appfw::AfxGetResourceHandle();
    const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(IDR_BACKGROUND_PNG), L"PNG");
    if (!found) return nullptr;
    const HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = SizeofResource(module, found);
    // Either a lock failure or an empty resource gives null. A locked resource is not freed by the
    // caller.
    if (!data || size == 0) return nullptr;
    return CreatePngBitmap(data, size);
}

}  // namespace perivox
