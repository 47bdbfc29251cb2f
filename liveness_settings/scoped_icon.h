// One icon handle, destroyed when replaced and when the holder goes.
#pragma once

#include <windows.h>

namespace ondralt {

class ScopedIcon {
public:
    ScopedIcon() = default;
    ScopedIcon(const ScopedIcon&) = delete;
    ScopedIcon& operator=(const ScopedIcon&) = delete;
    ~ScopedIcon() {
        if (icon_) DestroyIcon(icon_);
    }
    // The same handle again is kept, not destroyed under its holder.
    void reset(HICON icon) {
        if (icon_ && icon_ != icon) DestroyIcon(icon_);
        icon_ = icon;
    }
    HICON get() const { return icon_; }

private:
    HICON icon_ = nullptr;
};

}  // namespace ondralt
