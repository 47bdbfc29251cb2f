/*
 * Binds CWnd objects to window handles through a window property holding the object's pointer.
 * Attach sets it, Detach removes it only while it still points at this object, and
 * FromHandlePermanent reads it back.
 */
#include "platform/app_framework/app_framework.h"

namespace appfw {

namespace {
// Window property naming the object bound to a control.
constexpr const wchar_t* kBoundObject = L"appfw.CWnd";
}  // namespace

CWnd::~CWnd() {
    if (m_hWnd) Detach();
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    const HWND window = m_hWnd;
    return ::DestroyWindow(window);
}

void CWnd::Attach(HWND window) {
    m_hWnd = window;
    if (window) SetPropW(window, kBoundObject, this);
}

HWND CWnd::Detach() {
    const HWND window = m_hWnd;
    // If another object has since attached to the same window, its binding is left in place.
    if (window && GetPropW(window, kBoundObject) == this) RemovePropW(window, kBoundObject);
    m_hWnd = nullptr;
    return window;
}

CWnd* CWnd::FromHandlePermanent(HWND window) {
    return window ? static_cast<CWnd*>(GetPropW(window, kBoundObject)) : nullptr;
}

// Returns null, so the dialog's own brush is used.
HBRUSH CWnd::OnReflectCtlColor(HDC, HBRUSH) { return nullptr; }

}  // namespace appfw
