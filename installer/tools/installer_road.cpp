// The installer road of tools/run.sh, one step per run: the bootstrapper named on the command
// line is run as a user or a script runs it, and what it left on the system is printed. Not
// shipped. Every path comes from the command line, so the road can be pointed at another build
// of the bootstrapper.
//
//   installer_road STEP SETUP PRODUCT_CODE ROAD_FOLDER
//   STEP: wizard | install | settings | repair | remove
//
// The install step reads from the installed product what it put where (files, shortcuts,
// registry values) into ROAD_FOLDER\installed.txt; the later steps look at the same places, as
// the product is no longer there to ask after a removal. Pictures are taken from outside: the
// window's place goes into NAME.ready in ROAD_FOLDER, and the step waits for NAME.done.
#include <windows.h>

#include <msi.h>
#include <msidefs.h>
#include <msiquery.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "installer/package/package_resource_ids.h"
#include "installer/pages/pages_resource_ids.h"
#include "installer/startup/tests/startup_test_driver.h"
#include "platform/app_framework/testing/dialog_driver.h"
#include "support/testing/pe_header.h"
#include "support/testing/shell_link.h"
#include "support/testing/version_block.h"

namespace {

using appfw::test::IsMessageBox;
using perivox::test::ChildRun;
using perivox::test::RunChild;

// Converts UTF-16 to UTF-8 in two passes: a call with no output buffer returns the byte count `n`,
// then a second call fills exactly `n` bytes. The length is passed explicitly, so no terminator is
// counted or written. Empty input returns early because a zero-length conversion reports failure
// rather than zero.
std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// The reverse of Utf8, sized the same two-pass way; LoadInventory uses it to turn the UTF-8 fields
// of installed.txt back into paths and key names.
std::wstring Wide(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// Flushes after every line so a script reading the output sees each line at once, even while a
// step is blocked waiting for a picture or a child process.
void Say(const std::wstring& line) {
    std::printf("%s\n", Utf8(line).c_str());
    std::fflush(stdout);
}

// Zero-pads to `digits` hex digits, so Hex(0x14C, 4) gives "0x014C". Sixteen characters hold "0x",
// eight digits and the terminator.
std::wstring Hex(DWORD value, int digits) {
    wchar_t text[16] = {};
    std::swprintf(text, 16, L"0x%0*lX", digits, value);
    return text;
}

// Trailing line breaks, spaces and full stops are trimmed so the text can sit inside parentheses
// after a number. An unknown code gives "no system text", and the buffer the system allocated is
// freed either way.
std::wstring SystemMessage(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring out = n ? std::wstring(text, n) : L"no system text";
    if (text) LocalFree(text);
    while (!out.empty() && (out.back() == L'\n' || out.back() == L'\r' || out.back() == L' ' || out.back() == L'.'))
        out.pop_back();
    return out;
}

// Words for the results of MsiQueryProductStateW. Any state not listed here prints as "other".
std::wstring StateName(INSTALLSTATE state) {
    switch (state) {
    case INSTALLSTATE_DEFAULT:
        return L"installed";
    case INSTALLSTATE_ADVERTISED:
        return L"advertised";
    case INSTALLSTATE_ABSENT:
        return L"installed for another user";
    case INSTALLSTATE_UNKNOWN:
        return L"unknown to the installer";
    case INSTALLSTATE_INVALIDARG:
        return L"invalid product code";
    default:
        return L"other";
    }
}

// The buffer starts zeroed, so a failed lookup yields an empty path, which StartsWith never treats
// as a match.
std::wstring Folder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

// Case-insensitive, as Windows paths are. The text must be strictly longer than the prefix, so
// only something inside the folder counts, not the folder itself.
bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
    return !prefix.empty() && text.size() > prefix.size() &&
           _wcsnicmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// --- what the product put where

struct RegistryPlace {
    // `rootName` is the short form ("HKLM" and so on) that is printed and written to
    // installed.txt. `view64` chooses the 64-bit or 32-bit registry view when the value is read
    // back.
    HKEY root;
    std::wstring rootName, key, name;
    bool view64;
};

// Full paths and registry places. They come either from the installed product through
// ReadInstalled, or from installed.txt through LoadInventory.
struct Inventory {
    std::vector<std::wstring> files, shortcuts;
    std::vector<RegistryPlace> values;
};

// The long part of a package's "SHORT|long" name.
std::wstring LongName(const std::wstring& name) {
    // With "SETTIN~1.EXE|Settings.exe" the result is "Settings.exe"; a name with no bar is
    // returned whole.
    const auto bar = name.find(L'|');
    return bar == std::wstring::npos ? name : name.substr(bar + 1);
}

// The first call, with a zero size, only reports the length in characters without the terminator.
// The buffer is then made one larger, and the size passed to the second call counts the
// terminator. For a 5-character field, size goes 0 → 5 → 6 passed → 5 returned, and the resize
// drops the terminator.
std::wstring RecordString(MSIHANDLE record, UINT field) {
    DWORD size = 0;
    wchar_t probe[1] = {};
    MsiRecordGetStringW(record, field, probe, &size);
    std::wstring text(size + 1, L'\0');
    ++size;
    MsiRecordGetStringW(record, field, text.data(), &size);
    text.resize(size);
    return text;
}

// Every row of `query` as strings.
std::vector<std::vector<std::wstring>> Rows(MSIHANDLE database, const wchar_t* query, UINT columns) {
    std::vector<std::vector<std::wstring>> rows;
    MSIHANDLE view = 0;
    // A query that cannot be opened yields no rows rather than an error. Each returned row holds
    // exactly `columns` strings, read from record fields 1 to `columns`.
    if (MsiDatabaseOpenViewW(database, query, &view) != ERROR_SUCCESS) return rows;
    if (MsiViewExecute(view, 0) == ERROR_SUCCESS) {
        MSIHANDLE record = 0;
        while (MsiViewFetch(view, &record) == ERROR_SUCCESS) {
            std::vector<std::wstring> row;
            for (UINT i = 1; i <= columns; ++i) row.push_back(RecordString(record, i));
            rows.push_back(row);
            MsiCloseHandle(record);
        }
    }
    MsiViewClose(view);
    MsiCloseHandle(view);
    return rows;
}

// The resolved target ends in a backslash, so callers append a file name directly. On failure the
// result is empty, and the name is then appended to nothing.
std::wstring TargetPath(MSIHANDLE session, const std::wstring& folder) {
    wchar_t path[MAX_PATH * 2] = {};
    DWORD size = MAX_PATH * 2;
    return MsiGetTargetPathW(session, folder.c_str(), path, &size) == ERROR_SUCCESS ? path : L"";
}

// Uses the text as the template in field 0 so the installer expands property references in it, as
// it does for Registry keys and names. If formatting fails, for instance because the result needs
// more than 1024 characters, the raw text is returned.
std::wstring Formatted(MSIHANDLE session, const std::wstring& text) {
    const MSIHANDLE record = MsiCreateRecord(0);
    MsiRecordSetStringW(record, 0, text.c_str());
    wchar_t out[1024] = {};
    DWORD size = 1024;
    const UINT rc = MsiFormatRecordW(session, record, out, &size);
    MsiCloseHandle(record);
    return rc == ERROR_SUCCESS ? out : text;
}

// The Registry table's root; -1 is the machine's for a package for all users, as this one is.
std::pair<HKEY, std::wstring> RegistryRoot(int root) {
    // Root 2 and -1 both fall to the default branch, so they map to HKEY_LOCAL_MACHINE.
    switch (root) {
    case 0:
        return {HKEY_CLASSES_ROOT, L"HKCR"};
    case 1:
        return {HKEY_CURRENT_USER, L"HKCU"};
    case 3:
        return {HKEY_USERS, L"HKU"};
    default:
        return {HKEY_LOCAL_MACHINE, L"HKLM"};
    }
}

// The inverse of RegistryRoot's names; "HKLM" and any unrecognised name give HKEY_LOCAL_MACHINE.
HKEY RootNamed(const std::wstring& name) {
    for (int root : {0, 1, 3}) {
        if (RegistryRoot(root).second == name) return RegistryRoot(root).first;
    }
    return HKEY_LOCAL_MACHINE;
}

// Asks the installed product itself: its package's tables, with the folders resolved by the
// installer's own costing.
bool ReadInstalled(const std::wstring& product, Inventory& inv) {
    // Suppresses the installer's own UI so that opening and costing the product show no window.
    MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
    MSIHANDLE session = 0;
    const UINT rc = MsiOpenProductW(product.c_str(), &session);
    if (rc != ERROR_SUCCESS) {
        Say(L"  cannot open the installed product: " + std::to_wstring(rc) + L" (" + SystemMessage(rc) + L")");
        return false;
    }
    // Costing must run before MsiGetTargetPathW can resolve directories. The return codes of these
    // actions are not checked.
    for (const wchar_t* action : {L"CostInitialize", L"FileCost", L"CostFinalize"}) MsiDoActionW(session, action);
    const MSIHANDLE database = MsiGetActiveDatabase(session);
    // Maps each component to its directory and its 64-bit attribute. Files take their folder from
    // the first map, and registry values take their view from the second.
    std::map<std::wstring, std::wstring> componentFolder;
    std::map<std::wstring, bool> component64;
    for (const auto& row : Rows(database, L"SELECT `Component`, `Directory_`, `Attributes` FROM `Component`", 3)) {
        componentFolder[row[0]] = row[1];
        component64[row[0]] = (std::wcstol(row[2].c_str(), nullptr, 10) & msidbComponentAttributes64bit) != 0;
    }
    for (const auto& row : Rows(database, L"SELECT `Component_`, `FileName` FROM `File`", 2)) {
        // A file whose component is missing from the Component table looks up an empty directory.
        // TargetPath then returns empty, and only the bare long name is recorded.
        inv.files.push_back(TargetPath(session, componentFolder[row[0]]) + LongName(row[1]));
    }
    for (const auto& row : Rows(database, L"SELECT `Directory_`, `Name` FROM `Shortcut`", 2)) {
        // The Shortcut table's Name has no extension, so ".lnk" is appended to get the file the
        // shell creates.
        inv.shortcuts.push_back(TargetPath(session, row[0]) + LongName(row[1]) + L".lnk");
    }
    for (const auto& row : Rows(database, L"SELECT `Root`, `Key`, `Name`, `Component_` FROM `Registry`", 4)) {
        // Keys and names are expanded through Formatted so they match what was actually written to
        // the registry.
        const auto [root, rootName] = RegistryRoot(std::wcstol(row[0].c_str(), nullptr, 10));
        inv.values.push_back(
            {root, rootName, Formatted(session, row[1]), Formatted(session, row[2]), component64[row[3]]});
    }
    MsiCloseHandle(database);
    MsiCloseHandle(session);
    return true;
}

std::wstring InventoryPath(const std::wstring& roadFolder) { return roadFolder + L"\\installed.txt"; }

// Writes one tab-separated line per entry, for example "value\tHKLM\t64\tSoftware\\Key\tName". A
// default value has an empty name, so its line ends after a trailing tab. The result is false when
// the stream failed at any point.
bool SaveInventory(const std::wstring& path, const Inventory& inv) {
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    for (const auto& f : inv.files) out << "file\t" << Utf8(f) << "\n";
    for (const auto& s : inv.shortcuts) out << "shortcut\t" << Utf8(s) << "\n";
    for (const auto& v : inv.values) {
        out << "value\t" << Utf8(v.rootName) << "\t" << (v.view64 ? 64 : 32) << "\t" << Utf8(v.key) << "\t"
            << Utf8(v.name) << "\n";
    }
    return static_cast<bool>(out);
}

// Lines of an unknown kind or with the wrong number of fields are skipped. Entries are appended to
// `inv`, and false is returned only when the file cannot be opened.
bool LoadInventory(const std::wstring& path, Inventory& inv) {
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::wstring> parts;
        std::stringstream fields(line);
        std::string part;
        while (std::getline(fields, part, '\t')) parts.push_back(Wide(part));
        if (parts.size() == 2 && parts[0] == L"file") inv.files.push_back(parts[1]);
        if (parts.size() == 2 && parts[0] == L"shortcut") inv.shortcuts.push_back(parts[1]);
        // Splitting with getline on "value\tHKLM\t64\tKey\t" yields only four fields, because no
        // empty field follows the last tab. That is why four fields are accepted and the name then
        // defaults to empty.
        if (parts.size() >= 4 && parts[0] == L"value") {  // an empty name (the key's default) ends the line
            inv.values.push_back(
                {RootNamed(parts[1]), parts[1], parts[3], parts.size() > 4 ? parts[4] : L"", parts[2] == L"64"});
        }
    }
    return true;
}

// --- one file, one value, one shortcut

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// "64-bit 0x8664" from the machine field of the file's PE header; empty when it is no program.
std::wstring PeMachine(const std::wstring& path) {
    // A machine value of zero means the file has no PE header to read.
    const DWORD machine = support::test::PeMachineOfFile(path.c_str());
    if (!machine) return L"";
    return (machine == IMAGE_FILE_MACHINE_AMD64  ? L"64-bit "
            : machine == IMAGE_FILE_MACHINE_I386 ? L"32-bit "
                                                 : L"") +
           Hex(machine, 4);
}

// "1.0.0.5" and the file description, from the version resource; empty without one.
std::wstring FileVersion(const std::wstring& path) {
    const auto block = support::test::VersionBlock::OfFile(path);
    const auto fixed = block.Fixed();
    if (!fixed) return L"";
    std::wstring out =
        std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." + std::to_wstring(LOWORD(fixed->dwFileVersionMS)) +
        L"." + std::to_wstring(HIWORD(fixed->dwFileVersionLS)) + L"." + std::to_wstring(LOWORD(fixed->dwFileVersionLS));
    const auto translations = block.Translations();
    if (!translations.empty()) {
        const auto text = block.String(translations[0], L"FileDescription");
        if (text && text->length > 1) out += L" \"" + text->text + L"\"";
    }
    return out;
}

std::wstring ValueText(const RegistryPlace& place) {
    HKEY key = nullptr;
    // Reads in the view the owning component was built for, so a 32-bit component's value is
    // looked for in the 32-bit view.
    const REGSAM view = place.view64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
    if (RegOpenKeyExW(place.root, place.key.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return L"(no key)";
    DWORD type = 0, size = 0;
    std::wstring out = L"(no value)";
    // Queries twice: first for the size, then for the data. The extra two bytes keep room past the
    // reported size.
    if (RegQueryValueExW(key, place.name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        std::vector<unsigned char> data(size + 2);
        if (RegQueryValueExW(key, place.name.c_str(), nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
            if (type == REG_SZ || type == REG_EXPAND_SZ) {
                out =
                    L"\"" + std::wstring(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t)) + L"\"";
                while (out.size() > 2 && out[out.size() - 2] == L'\0') out.erase(out.size() - 2, 1);
                out += type == REG_SZ ? L" (REG_SZ)" : L" (REG_EXPAND_SZ)";
            } else if (type == REG_DWORD && size == 4) {
                DWORD v = 0;
                std::memcpy(&v, data.data(), 4);
                out = std::to_wstring(v) + L" (REG_DWORD)";
            } else {
                out = std::to_wstring(size) + L" bytes of type " + std::to_wstring(type);
            }
        }
    }
    RegCloseKey(key);
    return out;
}

using support::test::ReadShellLink;
using support::test::ShellLink;

bool InStartMenu(const std::wstring& path) {
    // Both the all-users and the current user's Programs folders count as the start menu.
    return StartsWith(path, Folder(CSIDL_COMMON_PROGRAMS)) || StartsWith(path, Folder(CSIDL_PROGRAMS));
}

std::wstring Place(const std::wstring& path) {
    if (InStartMenu(path)) return L"start menu";
    if (StartsWith(path, Folder(CSIDL_COMMON_DESKTOPDIRECTORY)) || StartsWith(path, Folder(CSIDL_DESKTOPDIRECTORY)))
        return L"desktop";
    return L"elsewhere";
}

void PrintProductState(const std::wstring& product) {
    const INSTALLSTATE state = MsiQueryProductStateW(product.c_str());
    Say(L"product " + product + L": MsiQueryProductStateW = " + std::to_wstring(state) + L" (" + StateName(state) +
        L")");
}

// Checks each recorded place on the live system and counts what is still there. A summary of the
// form "n of all" per kind follows, which is how a removal step shows what was left behind.
void PrintInventory(const std::wstring& product, const Inventory& inv) {
    PrintProductState(product);
    size_t files = 0, values = 0, shortcuts = 0;
    Say(L"files (bitness from the PE header's machine field, version from the version resource):");
    for (const auto& f : inv.files) {
        if (!Exists(f)) {
            Say(L"  absent   " + f);
            continue;
        }
        ++files;
        std::wstring machine = PeMachine(f);
        if (machine.empty()) machine = L"no program";
        // Pads to 15 columns so the paths line up; "64-bit 0x8664" is 13 characters long.
        machine.resize(std::max<size_t>(machine.size(), 15), L' ');
        const std::wstring version = FileVersion(f);
        Say(L"  present  " + machine + L"  " + f + L"  " + (version.empty() ? L"(no version)" : version));
    }
    Say(L"registry values of the package:");
    for (const auto& v : inv.values) {
        const std::wstring text = ValueText(v);
        // ValueText never returns an empty string, so reading its first character is always in
        // range.
        values += text[0] != L'(';  // "(no key)", "(no value)"
        Say(L"  " + v.rootName + L"\\" + v.key + L" [" + (v.view64 ? L"64" : L"32") + L"-bit view] " + v.name + L" = " +
            text);
    }
    Say(L"shortcuts:");
    for (const auto& s : inv.shortcuts) {
        if (!Exists(s)) {
            Say(L"  absent   " + s);
            continue;
        }
        ++shortcuts;
        const ShellLink link = ReadShellLink(s);
        Say(L"  present  " + s + L" (" + Place(s) + L")\n             -> " +
            (link.read ? link.target : L"(target not readable)") +
            (link.arguments.empty() ? L"" : L" " + link.arguments) +
            (link.folder.empty() ? L"" : L", in " + link.folder));
    }
    const auto ofAll = [](size_t n, size_t all) { return std::to_wstring(n) + L" of " + std::to_wstring(all); };
    Say(L"on the system: " + ofAll(files, inv.files.size()) + L" files, " + ofAll(values, inv.values.size()) +
        L" registry values, " + ofAll(shortcuts, inv.shortcuts.size()) + L" shortcuts");
}

// --- runs and pictures

// Waits until the picture of `window` has been taken from outside (at most 20 s).
bool TakePicture(HWND window, const std::wstring& roadFolder, const std::wstring& name) {
    // Forces a full repaint, then gives the other process time to paint before the rectangle is
    // read.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(400);  // the other process paints
    RECT r{};
    GetWindowRect(window, &r);
    const std::wstring base = roadFolder + L"\\" + name;
    {
        // The rectangle is written to a .tmp file and renamed to .ready, so the outside reader
        // never sees a half-written file. The line holds left, top, width and height.
        std::ofstream out((base + L".tmp").c_str(), std::ios::binary | std::ios::trunc);
        out << r.left << " " << r.top << " " << (r.right - r.left) << " " << (r.bottom - r.top) << "\n";
    }
    MoveFileExW((base + L".tmp").c_str(), (base + L".ready").c_str(), MOVEFILE_REPLACE_EXISTING);
    // 1000 polls of 20 ms each are the 20-second limit.
    for (int i = 0; i < 1000; ++i) {
        if (Exists(base + L".done")) {
            Say(L"picture: " + name + L".png (" + std::to_wstring(r.right - r.left) + L" x " +
                std::to_wstring(r.bottom - r.top) + L")");
            return true;
        }
        Sleep(20);
    }
    Say(L"picture: " + name + L" was not taken within 20 s");
    return false;
}

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// Returns 1 only when the child could not be started or had to be ended at the time limit. A
// nonzero exit code still returns 0 here, so callers check `exitCode` themselves.
int Report(const std::wstring& what, const ChildRun& run) {
    if (!run.started) {
        Say(what + L": could not be started, error " + std::to_wstring(run.startError) + L" (" +
            SystemMessage(run.startError) + L")");
        return 1;
    }
    if (!run.ended) {
        Say(what + L": still running after the time limit, ended");
        return 1;
    }
    Say(what + L": exit code " + std::to_wstring(run.exitCode) + L" (" + SystemMessage(run.exitCode) + L")");
    for (const auto& text : run.boxTexts) Say(L"  box answered: " + text);
    return 0;
}

int SilentStep(const std::wstring& setup, const std::wstring& option, const std::wstring& product,
               const std::wstring& roadFolder, bool readProduct) {
    // A 50-second limit with no dialog handler, since the silent options are expected to show no
    // wizard.
    const ChildRun run = RunChild(Quoted(setup) + L" " + option, {}, 50000);
    int rc = Report(L"setup " + option, run);
    Inventory inv;
    // Only the install step reads the product and records installed.txt. Repair and remove load
    // that file, because after a removal the product can no longer be asked.
    if (readProduct) {
        if (!ReadInstalled(product, inv) || !SaveInventory(InventoryPath(roadFolder), inv)) rc = 1;
    } else if (!LoadInventory(InventoryPath(roadFolder), inv)) {
        Say(L"no " + InventoryPath(roadFolder) + L": the install step writes it");
        rc = 1;
    }
    PrintInventory(product, inv);
    // The step fails if the run, the inventory or the setup's exit code failed.
    return rc || run.exitCode ? 1 : 0;
}

// The bootstrapper without options on a system without the product: its first page is
// pictured and closed, the cancel question answered yes, the finish page closed.
int WizardStep(const std::wstring& setup, const std::wstring& product, const std::wstring& roadFolder) {
    // Prints the bootstrapper's own bitness before running it.
    const std::wstring machine = PeMachine(setup);
    Say(L"setup " + setup + L": " + (machine.empty() ? L"no program" : machine));
    bool pictured = false;
    const ChildRun run = RunChild(
        Quoted(setup),
        [&](HWND dialog) {
            // The handler returns true when it acted on a dialog and false to leave it alone. A
            // message box is answered only after the first page was pictured, and only if it has a
            // Yes button, so a box shown earlier is not taken for the cancel question.
            if (IsMessageBox(dialog)) {
                if (!pictured || !GetDlgItem(dialog, IDYES)) return false;
                Say(L"cancel question \"" + appfw::test::BoxText(dialog) + L"\": yes");
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
                return true;
            }
            if (GetDlgItem(dialog, IDC_FINISH_BUTTON)) {
                Say(L"finish page: \"" + appfw::test::Text(GetDlgItem(dialog, IDC_FINISH_TEXT)) + L"\", closed");
                appfw::test::Click(dialog, IDC_FINISH_BUTTON);
                return true;
            }
            // A page carries its title; the unpack window has none.
            const HWND title = GetDlgItem(dialog, IDC_PAGE_TITLE)          ? GetDlgItem(dialog, IDC_PAGE_TITLE)
                               : GetDlgItem(dialog, IDC_MAINTENANCE_TITLE) ? GetDlgItem(dialog, IDC_MAINTENANCE_TITLE)
                                                                           : GetDlgItem(dialog, IDC_UPDATE_TITLE);
            // Only one page is pictured; later pages are left to the close that follows.
            if (pictured || !title) return false;
            Say(L"first page: \"" + appfw::test::Text(title) + L"\" in \"" + appfw::test::Text(dialog) + L"\"");
            TakePicture(dialog, roadFolder, L"setup_first_page");
            pictured = true;
            PostMessageW(dialog, WM_CLOSE, 0, 0);  // the close box: not every page has a Cancel button
            return true;
        },
        50000);
    int rc = Report(L"setup without options", run);
    if (!pictured) {
        Say(L"no wizard page came");
        rc = 1;
    }
    PrintProductState(product);
    // A cancelled wizard ends as the user's exit.
    return rc || run.exitCode != ERROR_INSTALL_USEREXIT ||
           MsiQueryProductStateW(product.c_str()) != INSTALLSTATE_UNKNOWN;
}

// The settings utility as the start menu's shortcut starts it, pictured and cancelled.
int SettingsStep(const std::wstring& roadFolder) {
    Inventory inv;
    // Reads the shortcut paths recorded by the install step rather than looking for the shortcut
    // anew.
    if (!LoadInventory(InventoryPath(roadFolder), inv)) {
        Say(L"no " + InventoryPath(roadFolder) + L": the install step writes it");
        return 1;
    }
    ShellLink link;
    std::wstring shortcut;
    // Takes the first recorded start-menu shortcut that still exists on disk.
    for (const auto& s : inv.shortcuts) {
        if (InStartMenu(s) && Exists(s)) {
            shortcut = s;
            link = ReadShellLink(s);
            break;
        }
    }
    if (!link.read) {
        Say(L"no readable start-menu shortcut");
        return 1;
    }
    Say(L"start-menu shortcut " + shortcut + L"\n  -> " + link.target);
    // Uses the shortcut's working folder, so the child inherits the same current directory the
    // shell would give it.
    if (!link.folder.empty()) SetCurrentDirectoryW(link.folder.c_str());
    bool pictured = false;
    const ChildRun run = RunChild(
        Quoted(link.target) + (link.arguments.empty() ? L"" : L" " + link.arguments),
        [&](HWND dialog) {
            // Only the first ordinary dialog that has a Cancel button is pictured and cancelled;
            // message boxes and later dialogs are left alone.
            if (pictured || IsMessageBox(dialog) || !GetDlgItem(dialog, IDCANCEL)) return false;
            Say(L"dialog \"" + appfw::test::Text(dialog) + L"\": " + appfw::test::BoxText(dialog));
            TakePicture(dialog, roadFolder, L"ondralt_dialog");
            pictured = true;
            appfw::test::Click(dialog, IDCANCEL);
            return true;
        },
        30000);
    int rc = Report(L"settings utility, cancelled", run);
    if (!pictured) {
        Say(L"no dialog came");
        rc = 1;
    }
    // A cancelled settings utility is expected to exit with code 0.
    return rc || run.exitCode != 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Anything other than exactly four arguments prints usage and returns 2, the same code an
    // unknown step leaves in `rc`.
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: installer_road wizard|install|settings|repair|remove SETUP PRODUCT_CODE ROAD_FOLDER\n");
        return 2;
    }
    const std::wstring step = argv[1], setup = argv[2], product = argv[3], roadFolder = argv[4];
    // COM is initialised for the whole step and released just before returning.
    CoInitialize(nullptr);
    int rc = 2;
    if (step == L"wizard")
        rc = WizardStep(setup, product, roadFolder);
    else if (step == L"install")
        rc = SilentStep(setup, L"-silentinstall", product, roadFolder, true);
    else if (step == L"settings")
        rc = SettingsStep(roadFolder);
    else if (step == L"repair")
        rc = SilentStep(setup, L"-silentrepair", product, roadFolder, false);
    else if (step == L"remove")
        rc = SilentStep(setup, L"-silentremove", product, roadFolder, false);
    else
        std::fprintf(stderr, "installer_road: no step '%s'\n", Utf8(step).c_str());
    CoUninitialize();
    return rc;
}
