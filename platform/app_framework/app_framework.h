// A small application and dialog layer on plain Win32, with the members the programs use:
// one application object whose InitInstance runs the program, dialogs (modal and modeless)
// with message maps, data exchange and the framework's own validation prompts.
#pragma once

#include <windows.h>

#include <string>

namespace appfw {

// Command ids and strings the framework itself knows.
inline constexpr UINT AFX_IDS_APP_TITLE = 0xE000;  // the application title in the string table
inline constexpr UINT ID_HELP = 0xE146;

class CCmdTarget;
using AFX_PMSG = void (CCmdTarget::*)();

// How a map entry's handler is called.
enum class Sig {
    End,
    vv,    // void()
    hv,    // HCURSOR()
    bD,    // BOOL(HDC): WM_ERASEBKGND
    hDWu,  // HBRUSH(HDC, HWND control, UINT kind): every WM_CTLCOLOR* message
    vwl,   // void(UINT, LPARAM): WM_SYSCOMMAND
    lwl,   // LRESULT(WPARAM, LPARAM): ON_MESSAGE
};

// The message every WM_CTLCOLOR* message is mapped under (kind: its offset from
// WM_CTLCOLORMSGBOX).
inline constexpr UINT WM_CTLCOLOR = 0x0019;

struct MessageMapEntry {
    UINT message;
    UINT code;  // notification code of WM_COMMAND
    UINT id;    // control or command id of WM_COMMAND
    Sig sig;
    AFX_PMSG pfn;                                                  // Sig::vv
    HCURSOR (CCmdTarget::*pfnHcursor)() = nullptr;                 // Sig::hv
    BOOL (CCmdTarget::*pfnEraseBkgnd)(HDC) = nullptr;              // Sig::bD
    HBRUSH (CCmdTarget::*pfnCtlColor)(HDC, HWND, UINT) = nullptr;  // Sig::hDWu
    void (CCmdTarget::*pfnSysCommand)(UINT, LPARAM) = nullptr;     // Sig::vwl
    LRESULT (CCmdTarget::*pfnMessage)(WPARAM, LPARAM) = nullptr;   // Sig::lwl
};

struct MessageMap {
    const MessageMap* (*base)();  // null at the root
    const MessageMapEntry* entries;
};

// The entry for (message, code, id) in `map` or its bases, most derived first.
const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message, UINT code, UINT id);

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    virtual const MessageMap* GetMessageMap() const { return GetThisMessageMap(); }
    static const MessageMap* GetThisMessageMap();
};

class CWnd : public CCmdTarget {
public:
    HWND m_hWnd = nullptr;

    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    ~CWnd() override;

    HWND GetSafeHwnd() const { return m_hWnd; }
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    void SetFont(HFONT font, BOOL redraw = TRUE) { SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw); }
    HICON SetIcon(HICON icon, BOOL big) {
        return reinterpret_cast<HICON>(
            SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
    }
    BOOL DestroyWindow();

    // Binds this object to a window (a dialog's control), found again with FromHandlePermanent.
    void Attach(HWND window);
    HWND Detach();
    static CWnd* FromHandlePermanent(HWND window);

    // The colour of a bound control, asked by its parent (WM_CTLCOLOR*); null: the parent's.
    virtual HBRUSH OnReflectCtlColor(HDC dc, HBRUSH parentBrush);
    // An owner-drawn control draws itself when its parent is asked to (WM_DRAWITEM).
    virtual bool OnReflectDrawItem(DRAWITEMSTRUCT* item);

    // Routes the window's own messages through this object's message map before the window's
    // procedure (a control of a dialog, bound and subclassed). Undone when the window goes.
    BOOL SubclassWindow(HWND window);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    // A subclassed window's message through the map: true when an entry handled it.
    bool RouteMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    void OnPaint() { Default(); }

protected:
    // The map entry for the message, called. `found` false: no entry; the result is whether
    // the entry handled it (false when it asked for the default processing).
    bool DispatchMapped(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& found);

    // Called from a map handler: the window's own processing runs as if there were no handler.
    void Default() { defaultRequested_ = true; }
    bool defaultRequested_ = false;
};

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(const wchar_t* appName = nullptr);
    ~CWinApp() override;

    // TRUE: run the message loop; FALSE: the program ends.
    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
    virtual int Run();

    // Only names the per-user profile location; nothing is written there.
    void SetRegistryKey(const wchar_t* company);
    // The programs ship no help file: the standard help command does nothing.
    void OnHelp() {}

    const wchar_t* m_pszAppName = nullptr;
    const wchar_t* m_pszRegistryKey = nullptr;
    const wchar_t* m_pszProfileName = nullptr;
    HINSTANCE m_hInstance = nullptr;

    // The entry point's part: the title from the string table (else the file name), InitInstance.
    int Start(HINSTANCE instance);

    static const MessageMap* GetThisMessageMap();
    const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

private:
    std::wstring appName_, registryKey_;
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();

// A string of the program's string table; empty when it has none of that id.
std::wstring LoadResourceString(UINT id);
// The framework's own box: captioned with the application title, owned by `owner` (else the
// active window); an OK box without an icon gets the exclamation mark.
int AfxMessageBox(const wchar_t* text, UINT type = MB_OK, HWND owner = nullptr);

class CDataExchange;

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    // Modeless: the window stays until DestroyWindow (or this object goes).
    BOOL Create(UINT templateId = 0, CWnd* parent = nullptr);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int result);

    // Exchanges the data with the controls (save: from them, with validation). Notifications
    // of the dialog's controls are ignored while it runs, so a fill is never taken for an edit.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

protected:
    virtual void DoDataExchange(CDataExchange* dx);
    // Messages no map entry took. Returns whether it handled the message.
    virtual bool OnUnmappedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

public:
    static const MessageMap* GetThisMessageMap();
    const MessageMap* GetMessageMap() const override;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void ReleaseControls();

    UINT templateId_;
    CWnd* parent_;
    bool modal_ = false;
    bool lockoutNotify_ = false;
};

// Thrown by CDataExchange::Fail, caught by UpdateData: the user has been told already.
struct DataExchangeFailure {};

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Ends the exchange as failed, the focus in the last edit control prepared.
    [[noreturn]] void Fail();

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;

private:
    HWND lastControl_ = nullptr;
    bool lastIsEdit_ = false;
};

void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// "%.*g" with 15 digits into the edit; out of it, the leading decimal number ("Enter a number.").
void DDX_Text(CDataExchange* dx, int id, double& value);
// "Enter a number between %1 and %2." when saving a value outside [minValue, maxValue].
void DDV_MinMaxDouble(CDataExchange* dx, const double& value, double minValue, double maxValue);

}  // namespace appfw

#define DECLARE_MESSAGE_MAP()                              \
public:                                                    \
    static const ::appfw::MessageMap* GetThisMessageMap(); \
    const ::appfw::MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                 \
    const ::appfw::MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const ::appfw::MessageMap* theClass::GetThisMessageMap() {                                 \
        using ThisClass = theClass;                                                            \
        using TheBaseClass = baseClass;                                                        \
        static const ::appfw::MessageMapEntry entries[] = {
#define END_MESSAGE_MAP()                                                               \
    { 0, 0, 0, ::appfw::Sig::End, nullptr }                                             \
    }                                                                                   \
    ;                                                                                   \
    static const ::appfw::MessageMap map = {&TheBaseClass::GetThisMessageMap, entries}; \
    return &map;                                                                        \
    }

#define APPFW_VV(fn) static_cast<::appfw::AFX_PMSG>(static_cast<void (ThisClass::*)()>(fn))
#define ON_COMMAND(id, fn) {WM_COMMAND, 0, static_cast<UINT>(id), ::appfw::Sig::vv, APPFW_VV(fn)},
#define ON_CONTROL(code, id, fn) \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), ::appfw::Sig::vv, APPFW_VV(fn)},
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_WM_PAINT() {WM_PAINT, 0, 0, ::appfw::Sig::vv, APPFW_VV(&ThisClass::OnPaint)},
#define ON_WM_ERASEBKGND()                            \
    {WM_ERASEBKGND,                                   \
     0,                                               \
     0,                                               \
     ::appfw::Sig::bD,                                \
     nullptr,                                         \
     nullptr,                                         \
     static_cast<BOOL (::appfw::CCmdTarget::*)(HDC)>( \
         static_cast<BOOL (ThisClass::*)(HDC)>(&ThisClass::OnEraseBkgnd))},
#define ON_WM_CTLCOLOR()                                            \
    {::appfw::WM_CTLCOLOR,                                          \
     0,                                                             \
     0,                                                             \
     ::appfw::Sig::hDWu,                                            \
     nullptr,                                                       \
     nullptr,                                                       \
     nullptr,                                                       \
     static_cast<HBRUSH (::appfw::CCmdTarget::*)(HDC, HWND, UINT)>( \
         static_cast<HBRUSH (ThisClass::*)(HDC, HWND, UINT)>(&ThisClass::OnCtlColor))},
#define ON_WM_SYSCOMMAND()                                     \
    {WM_SYSCOMMAND,                                            \
     0,                                                        \
     0,                                                        \
     ::appfw::Sig::vwl,                                        \
     nullptr,                                                  \
     nullptr,                                                  \
     nullptr,                                                  \
     nullptr,                                                  \
     static_cast<void (::appfw::CCmdTarget::*)(UINT, LPARAM)>( \
         static_cast<void (ThisClass::*)(UINT, LPARAM)>(&ThisClass::OnSysCommand))},
#define ON_MESSAGE(message, fn)                                     \
    {static_cast<UINT>(message),                                    \
     0,                                                             \
     0,                                                             \
     ::appfw::Sig::lwl,                                             \
     nullptr,                                                       \
     nullptr,                                                       \
     nullptr,                                                       \
     nullptr,                                                       \
     nullptr,                                                       \
     static_cast<LRESULT (::appfw::CCmdTarget::*)(WPARAM, LPARAM)>( \
         static_cast<LRESULT (ThisClass::*)(WPARAM, LPARAM)>(fn))},
#define ON_WM_QUERYDRAGICON()                         \
    {WM_QUERYDRAGICON,                                \
     0,                                               \
     0,                                               \
     ::appfw::Sig::hv,                                \
     nullptr,                                         \
     static_cast<HCURSOR (::appfw::CCmdTarget::*)()>( \
         static_cast<HCURSOR (ThisClass::*)()>(&ThisClass::OnQueryDragIcon))},
