/*
 * Creates a STATIC child window from the given rectangle, using the id as its child id, and binds
 * it to this object; returns FALSE if creation fails.
 */
#include "platform/app_framework/controls.h"

namespace appfw {

BOOL CStatic::Create(const wchar_t* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    const HWND window =
        CreateWindowExW(0, L"STATIC", text, style, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                        parent ? parent->m_hWnd : nullptr, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                        AfxGetInstanceHandle(), nullptr);
    if (!window) return FALSE;
    Attach(window);
    return TRUE;
}

}  // namespace appfw
