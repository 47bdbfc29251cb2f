// What the window tests share: a page of their own with the look, pictures made in memory,
// drawing into a memory bitmap, and answering the message boxes the code under test opens.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "installer/look/page_look.h"

namespace perivox::test {

inline constexpr UINT kTestPage = 3000;
inline constexpr int kTestTitle = 1002;
inline constexpr int kTestText = 3001;
inline constexpr int kTestTabs = 3002;

// A picture for the page: `width` x `height`, top-left pixel `corner`, a red square in its
// bottom-right quarter, the rest light grey. Owned by the caller.
HBITMAP MakeTestPicture(int width, int height, COLORREF corner);
// The page background the look reads, set for the tests (null bitmap: none).
void UseBackground(HBITMAP bitmap, int width, int height);

// A 32-bit memory surface to draw into and read back.
class Surface {
public:
    Surface(int width, int height);
    ~Surface();
    HDC dc() const { return dc_; }
    COLORREF at(int x, int y) const;

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    std::uint32_t* bits_ = nullptr;
    int width_;
};

// Handles messages of this thread until `done` holds or `ms` pass.
bool PumpUntil(const std::function<bool()>& done, DWORD ms = 5000);

// A message box that the code under test opens on this thread, seen and answered from
// another thread: its caption, text, default button and the buttons it offers.
struct BoxSeen {
    std::wstring caption, text;
    int defaultButton = 0;
    bool hasYes = false, hasNo = false, hasOk = false, hasCancel = false;
};
class BoxAnswerer {
public:
    // Answers the next box owned by `owner` with `button`.
    BoxAnswerer(HWND owner, int button);
    ~BoxAnswerer();
    BoxSeen seen() {
        worker_.join();
        return seen_;
    }

private:
    std::thread worker_;
    BoxSeen seen_;
};

}  // namespace perivox::test
