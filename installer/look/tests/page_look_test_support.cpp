/*
 * Builds what the window tests share on top of GDI and the thread's message queue. Pictures and
 * memory surfaces are 32-bit top-down DIB sections whose pixels are written and read directly.
 * UseBackground points the page look at a file-scope background through a getter function.
 * BoxAnswerer watches for a message box from a second thread while the test thread runs the box's
 * modal loop. A background set here stays in use until the next call replaces it.
 */
#include "installer/look/tests/page_look_test_support.h"

#include "installer/png/png_decoder.h"
#include "platform/app_framework/testing/dialog_driver.h"

namespace perivox::test {

namespace {

PageBackground g_background;
// Returned by value on each read, so a later UseBackground is seen the next time the look asks.
PageBackground testBackground() { return g_background; }

// A 32-bit top-down DIB section and its pixels, 0x00RRGGBB each.
HBITMAP TopDownDib(int width, int height, std::uint32_t*& pixels) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows top-down, so pixel (x, y) sits at index y * width + x.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    // With DIB_RGB_COLORS no device context is needed for a palette.
    const HBITMAP b = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    pixels = static_cast<std::uint32_t*>(bits);
    return b;
}

}  // namespace

HBITMAP MakeTestPicture(int width, int height, COLORREF corner) {
    std::uint32_t* p = nullptr;
    const HBITMAP b = TopDownDib(width, height, p);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Light grey, 224, 224, 224, by default.
            std::uint32_t bgr = 0xE0E0E0;
            // Halves round down: for 40 x 30 the red square starts at (20, 15).
            if (x >= width / 2 && y >= height / 2) bgr = 0xFF0000;  // red, as 0x00RRGGBB in a DIB
            // A COLORREF holds 0x00BBGGRR, so the channels are swapped into the DIB's order:
            // RGB(236, 242, 250) becomes 0xECF2FA.
            if (x == 0 && y == 0) bgr = (GetRValue(corner) << 16) | (GetGValue(corner) << 8) | GetBValue(corner);
            // The top byte is set to 0xFF, an opaque alpha.
            p[y * width + x] = 0xFF000000u | bgr;
        }
    }
    return b;
}

void UseBackground(HBITMAP bitmap, int width, int height) {
    // The stock white brush needs no deleting; the bitmap stays the caller's.
    g_background = {bitmap, width, height, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))};
    SetPageBackgroundSource(testBackground);
}

Surface::Surface(int width, int height) : width_(width) {
    bitmap_ = TopDownDib(width, height, bits_);
    // A fill that no test colour uses, so a pixel nothing painted reads back as RGB(0x12, 0x34,
    // 0x56).
    for (int i = 0; i < width * height; ++i) bits_[i] = 0x123456;
    dc_ = CreateCompatibleDC(nullptr);
    // The old bitmap is kept so the destructor can select it back before DeleteDC and
    // DeleteObject, since a bitmap still selected into a DC cannot be deleted.
    old_ = SelectObject(dc_, bitmap_);
}

Surface::~Surface() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
}

COLORREF Surface::at(int x, int y) const {
    // GDI may batch drawing calls; flushing first makes the pixels match what was drawn.
    GdiFlush();
    const std::uint32_t v = bits_[y * width_ + x];
    // Turns 0x00RRGGBB back into a COLORREF so it compares with RGB(...).
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

bool PumpUntil(const std::function<bool()>& done, DWORD ms) {
    const DWORD start = GetTickCount();
    while (!done()) {
        // Unsigned subtraction keeps the check right across a tick-count wrap.
        if (GetTickCount() - start > ms) return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Polls instead of waiting for a message, so done is checked every few milliseconds even
        // when the queue stays empty.
        Sleep(5);
    }
    return true;
}

BoxAnswerer::BoxAnswerer(HWND owner, int button) {
    // The worker waits while the constructing thread goes on to open the box and run its modal
    // loop.
    worker_ = std::thread([this, owner, button] {
        // Gives up after 10 seconds, leaving seen_ at its defaults.
        const HWND box = appfw::test::WaitForOwnedBox(owner, 10000);
        if (!box) return;
        wchar_t caption[256] = {};
        GetWindowTextW(box, caption, 256);
        seen_.caption = caption;
        seen_.text = appfw::test::BoxText(box);
        for (int id : {IDOK, IDCANCEL, IDYES, IDNO}) {
            const HWND b = GetDlgItem(box, id);
            // The low four style bits hold the button type; only the button with BS_DEFPUSHBUTTON
            // is recorded.
            if (b && (GetWindowLongPtrW(b, GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON) seen_.defaultButton = id;
        }
        seen_.hasYes = GetDlgItem(box, IDYES) != nullptr;
        seen_.hasNo = GetDlgItem(box, IDNO) != nullptr;
        seen_.hasOk = GetDlgItem(box, IDOK) != nullptr;
        seen_.hasCancel = GetDlgItem(box, IDCANCEL) != nullptr;
        // Posted rather than sent, so the box's own thread handles the click inside its modal
        // loop.
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
    });
}

BoxAnswerer::~BoxAnswerer() {
    // Joins if seen() has not already, so the worker never outlives the object it writes to.
    if (worker_.joinable()) worker_.join();
}

}  // namespace perivox::test
