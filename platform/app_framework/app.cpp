/*
 * Registers the application object in a global when it is constructed. wWinMain fetches that
 * object and calls Start, which fills in a title, runs InitInstance and then the message loop.
 * Message-map lookup walks from a class's own map up through its bases until it reaches the root
 * map. The resource-string and message-box helpers use the same global object for the module
 * handle and the caption.
 */
#include "platform/app_framework/app_framework.h"

namespace appfw {

namespace {
// Set by the most recently constructed application object, and cleared only by that same object's
// destructor.
CWinApp* g_app = nullptr;

// The root map holds nothing but the end marker, so a lookup that reaches it finds no entry.
const MessageMapEntry kNoEntries[] = {{0, 0, 0, Sig::End, nullptr}};
}  // namespace

const MessageMap* CCmdTarget::GetThisMessageMap() {
    static const MessageMap map = {nullptr, kNoEntries};
    return &map;
}

const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message, UINT code, UINT id) {
    // Each map's base function returns the next map up the chain; the root's base is null, which
    // ends the walk.
    for (; map; map = map->base ? map->base() : nullptr) {
        for (const MessageMapEntry* e = map->entries; e->sig != Sig::End; ++e) {
            // message, code and id must all match, so a WM_COMMAND entry is tied to one
            // notification code as well as one id.
            if (e->message == message && e->code == code && e->id == id) return e;
        }
    }
    return nullptr;
}

CWinApp::CWinApp(const wchar_t* appName) {
    if (appName) {
        appName_ = appName;
        // The pointer refers into appName_, so it stays valid only while this object lives.
        m_pszAppName = appName_.c_str();
    }
    g_app = this;
}

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

const MessageMap* CWinApp::GetThisMessageMap() { return CCmdTarget::GetThisMessageMap(); }

void CWinApp::SetRegistryKey(const wchar_t* company) {
    // A null company is stored as an empty name.
    registryKey_ = company ? company : L"";
    m_pszRegistryKey = registryKey_.c_str();
    m_pszProfileName = m_pszAppName;
}

int CWinApp::Run() {
    MSG msg;
    // GetMessageW returns 0 for WM_QUIT and -1 on error; the loop stops in both cases.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    ExitInstance();
    // After WM_QUIT, wParam carries the exit code that was given to PostQuitMessage.
    return static_cast<int>(msg.wParam);
}

int CWinApp::Start(HINSTANCE instance) {
    m_hInstance = instance;
    if (!m_pszAppName) {
        appName_ = LoadResourceString(AFX_IDS_APP_TITLE);
        if (appName_.empty()) {
            // No title string: the program's file name without folder and extension.
            wchar_t path[MAX_PATH] = {};
            GetModuleFileNameW(instance, path, MAX_PATH);
            std::wstring name = path;
            // When there is no separator, npos + 1 wraps to 0 and the whole name is kept:
            // "C:\\apps\\tool.exe" becomes "tool.exe" here, then "tool" on the next line.
            name = name.substr(name.find_last_of(L"\\/") + 1);
            appName_ = name.substr(0, name.find_last_of(L'.'));
        }
        m_pszAppName = appName_.c_str();
    }
    // When InitInstance returns FALSE, the message loop never starts and ExitInstance's value
    // becomes the exit code.
    if (!InitInstance()) return ExitInstance();
    return Run();
}

CWinApp* AfxGetApp() { return g_app; }

HINSTANCE AfxGetInstanceHandle() {
    // Before Start has stored an instance, the handle of the executable module is used.
    return g_app && g_app->m_hInstance ? g_app->m_hInstance : GetModuleHandleW(nullptr);
}

HINSTANCE AfxGetResourceHandle() { return AfxGetInstanceHandle(); }

std::wstring LoadResourceString(UINT id) {
    const wchar_t* text = nullptr;
    // Length 0 asks for a read-only pointer into the resource itself (not NUL-terminated).
    const int n = LoadStringW(AfxGetResourceHandle(), id, reinterpret_cast<LPWSTR>(&text), 0);
    // n is a count of characters, and the resource text has no terminator, so the string is built
    // from the length.
    return n > 0 && text ? std::wstring(text, static_cast<size_t>(n)) : std::wstring();
}

int AfxMessageBox(const wchar_t* text, UINT type, HWND owner) {
    // The exclamation mark is added only when the caller chose no icon and the buttons are OK or
    // OK/Cancel.
    if ((type & MB_ICONMASK) == 0 && ((type & MB_TYPEMASK) == MB_OK || (type & MB_TYPEMASK) == MB_OKCANCEL)) {
        type |= MB_ICONEXCLAMATION;
    }
    const wchar_t* caption = g_app && g_app->m_pszAppName ? g_app->m_pszAppName : L"";
    // A null owner falls back to the window that is active at the moment.
    return MessageBoxW(owner ? owner : GetActiveWindow(), text, caption, type);
}

}  // namespace appfw

// The program's entry: the application object was built during static initialisation.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    appfw::CWinApp* app = appfw::AfxGetApp();
    // -1 when no application object was constructed.
    return app ? app->Start(instance) : -1;
}
