// Calling message-map entries, for dialogs and for subclassed controls alike.
#include "platform/app_framework/app_framework.h"

namespace appfw {

namespace {

// Window property holding a subclassed window's own procedure.
constexpr const wchar_t* kOriginalProc = L"appfw.OriginalProc";

// The range WM_CTLCOLORMSGBOX..WM_CTLCOLORSTATIC covers the per-control colour messages. Each one
// is looked up under the single key WM_CTLCOLOR.
bool isCtlColor(UINT message) { return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC; }

}  // namespace

// Looks up the class map's entry for the message and calls its handler by signature. `found` tells
// whether an entry exists. The return is true only when a handler ran and did not set
// defaultRequested_. The flag is cleared before and after the call, so a request never carries
// over to the next message.
bool CWnd::DispatchMapped(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& found) {
    // For WM_COMMAND, the notification code and the control id take part in the lookup; for every
    // other message both stay 0.
    UINT code = 0, id = 0, key = message;
    if (message == WM_COMMAND) {
        code = HIWORD(wParam);
        id = LOWORD(wParam);
    }
    if (isCtlColor(message)) key = WM_CTLCOLOR;
    // The 16-bit message itself carries no control kind: it is never mapped.
    if (message == WM_CTLCOLOR) {
        found = false;
        return false;
    }
    const MessageMapEntry* entry = FindMessageEntry(GetMessageMap(), key, code, id);
    found = entry != nullptr;
    if (!entry) return false;
    defaultRequested_ = false;
    switch (entry->sig) {
    case Sig::vv:
        (this->*(entry->pfn))();
        break;
    case Sig::hv:
        result = reinterpret_cast<LRESULT>((this->*(entry->pfnHcursor))());
        break;
    case Sig::bD:
        result = (this->*(entry->pfnEraseBkgnd))(reinterpret_cast<HDC>(wParam));
        break;
    case Sig::hDWu:
        result = reinterpret_cast<LRESULT>((this->*(entry->pfnCtlColor))(
            reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), message - WM_CTLCOLORMSGBOX));
        break;
    case Sig::vwl:
        (this->*(entry->pfnSysCommand))(static_cast<UINT>(wParam), lParam);
        break;
    case Sig::lwl:
        result = (this->*(entry->pfnMessage))(wParam, lParam);
        break;
    // Nothing is called here and `result` keeps the value the caller gave it.
    case Sig::End:
        break;
    }
    const bool handled = !defaultRequested_;
    defaultRequested_ = false;
    return handled;
}

bool CWnd::OnReflectDrawItem(DRAWITEMSTRUCT*) { return false; }

namespace {

// Window procedure installed by SubclassWindow. It offers each message to the bound object's map
// first and passes unhandled ones to the procedure saved in the kOriginalProc property.
LRESULT CALLBACK subclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto original = reinterpret_cast<WNDPROC>(GetPropW(window, kOriginalProc));
    // WM_NCDESTROY is the last message a window gets. Restoring the procedure and removing both
    // properties before forwarding leaves the window with no pointer to the object or to
    // subclassProc.
    if (message == WM_NCDESTROY) {
        // The window goes: its own procedure back, the object let go.
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        RemovePropW(window, kOriginalProc);
        if (CWnd* bound = CWnd::FromHandlePermanent(window)) bound->Detach();
        return CallWindowProcW(original, window, message, wParam, lParam);
    }
    if (CWnd* bound = CWnd::FromHandlePermanent(window)) {
        LRESULT result = 0;
        if (bound->RouteMessage(message, wParam, lParam, result)) return result;
    }
    return CallWindowProcW(original, window, message, wParam, lParam);
}

}  // namespace

// True only when an entry was found and handled without asking for the default; otherwise
// subclassProc forwards the message.
bool CWnd::RouteMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    bool found = false;
    return DispatchMapped(message, wParam, lParam, result, found) && found;
}

BOOL CWnd::SubclassWindow(HWND window) {
    // Refuses a null window and one already subclassed this way, so the saved procedure is never
    // overwritten with subclassProc itself.
    if (!window || GetPropW(window, kOriginalProc)) return FALSE;
    Attach(window);
    const LONG_PTR original = GetWindowLongPtrW(window, GWLP_WNDPROC);
    // The property is stored before the procedure is swapped, so the first message subclassProc
    // gets already finds it.
    SetPropW(window, kOriginalProc, reinterpret_cast<HANDLE>(original));
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclassProc));
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    // A missing child gives a null handle, which SubclassWindow rejects.
    return parent && parent->m_hWnd ? SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id))) : FALSE;
}

}  // namespace appfw
