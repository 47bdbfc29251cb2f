// The common controls and GDI objects the dialogs bind: thin holders over their handles.
#pragma once

#include "platform/app_framework/app_framework.h"

#include <commctrl.h>

namespace appfw {

class CStatic : public CWnd {
public:
    HICON SetIcon(HICON icon) {
        return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon)));
    }
    // A child static of `parent` made here (not from a template).
    BOOL Create(const wchar_t* text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
};

class CButton : public CWnd {};

class CProgressCtrl : public CWnd {
public:
    void SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }
    int SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
    BOOL SetMarquee(BOOL on, int interval) { return static_cast<BOOL>(SendMessage(PBM_SETMARQUEE, on, interval)); }
};

// A tab control; an owner-drawn one draws its tabs in DrawItem (subclass it so that its own
// messages reach its map too).
class CTabCtrl : public CWnd {
public:
    virtual void DrawItem(DRAWITEMSTRUCT*) {}
    bool OnReflectDrawItem(DRAWITEMSTRUCT* item) override {
        DrawItem(item);
        return true;
    }
    static const MessageMap* GetThisMessageMap() { return CWnd::GetThisMessageMap(); }
    const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }
};

// GDI objects owned by their holder: released with it.
template <typename Handle>
class CGdiObject {
public:
    CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    ~CGdiObject() { DeleteObject(); }
    Handle m_hObject = nullptr;
    operator Handle() const { return m_hObject; }
    Handle GetSafeHandle() const { return m_hObject; }
    void Attach(Handle h) {
        DeleteObject();
        m_hObject = h;
    }
    Handle Detach() {
        const Handle h = m_hObject;
        m_hObject = nullptr;
        return h;
    }
    // Stock objects are left alone by the system's DeleteObject, so any handle may go here.
    void DeleteObject() {
        if (m_hObject) ::DeleteObject(m_hObject);
        m_hObject = nullptr;
    }
};

class CFont : public CGdiObject<HFONT> {
public:
    BOOL CreateFontIndirect(const LOGFONTW* font) {
        Attach(::CreateFontIndirectW(font));
        return m_hObject != nullptr;
    }
};
class CBrush : public CGdiObject<HBRUSH> {};
class CBitmap : public CGdiObject<HBITMAP> {};

}  // namespace appfw
