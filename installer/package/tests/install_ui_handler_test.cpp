// The installer message handler on records made with MsiCreateRecord (Wine's installer never
// sends user, error or files-in-use messages), with the real progress window and the boxes
// and the files-in-use page answered by a shell of the test's own.
#include <windows.h>

#include <commctrl.h>
#include <msi.h>
#include <msiquery.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "installer/package/install_ui_handler.h"
#include "installer/core/msi_api_win32.h"
#include "installer/look/progress_dlg.h"

namespace perivox {
namespace {

// Box holds one message box request exactly as the shell received it, so a test can check its
// owner window, formatted text, caption, style and language.
struct Box {
    HWND owner;
    std::wstring text, caption;
    UINT style;
    WORD language;
};

// RecordingShell stands in for the user. It records every beep and box, and it answers each box
// with `answer` and each files-in-use page with `pageAnswer`, both set by the test before it
// sends. The page's title and fields are kept for checking.
class RecordingShell : public InstallUIShell {
public:
    void Beep(UINT type) override { beeps.push_back(type); }
    int MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style,
                   WORD language) override {
        boxes.push_back({owner, text, caption, style, language});
        return answer;
    }
    INT_PTR RunFilesInUse(const std::wstring& title, const std::vector<std::wstring>& fields) override {
        pageTitle = title;
        pageFields = fields;
        return pageAnswer;
    }
    std::vector<UINT> beeps;
    std::vector<Box> boxes;
    int answer = IDOK;
    INT_PTR pageAnswer = IDOK;
    std::wstring pageTitle;
    std::vector<std::wstring> pageFields;
};

// A record with fields 0.. as given; closed with the holder.
class Record {
public:
    // The first string goes to field 0, the template, so the record is created with size - 1
    // further fields. For example, {L"a", L"b"} gives a one-field record where field 0 is "a" and
    // field 1 is "b".
    Record(std::initializer_list<const wchar_t*> fields)
        : handle_(MsiCreateRecord(static_cast<UINT>(fields.size() - 1))) {
        UINT i = 0;
        for (const wchar_t* f : fields) MsiRecordSetStringW(handle_, i++, f);
    }
    // The handle is closed when the holder goes out of scope, so a record made by Send lives only
    // for the one handler call.
    ~Record() { MsiCloseHandle(handle_); }
    MSIHANDLE get() const { return handle_; }

private:
    MSIHANDLE handle_;
};

class HandlerTest : public ::testing::Test {
protected:
    // SetMsi installs the real Windows MSI API for the handler to use, and TearDown clears it
    // again so that no test inherits it.
    void SetUp() override { SetMsi(&msi_); }
    void TearDown() override {
        // Tests that never reach DestroyProgressDlg or Stop leave the handler holding its progress
        // window, so the window is deleted here.
        delete handler_.m_progressWindow;
        SetMsi(nullptr);
    }
    // Send builds the record, calls the handler's callback the way the installer would, and
    // returns the handler's answer; the record is closed before Send returns.
    int Send(UINT value, std::initializer_list<const wchar_t*> fields) {
        Record r(fields);
        return InstallUIHandlerProc(&handler_, value, r.get());
    }
    int Progress(std::initializer_list<const wchar_t*> fields) { return Send(INSTALLMESSAGE_PROGRESS, fields); }
    // Bar reaches into the progress window, so it is only valid after some message has created
    // that window.
    HWND Bar() const { return handler_.m_progressWindow->m_progress.m_hWnd; }
    int BarPos() const { return static_cast<int>(SendMessageW(Bar(), PBM_GETPOS, 0, 0)); }
    // PBM_GETRANGE with FALSE returns the high limit, which is the bar's maximum.
    int BarMax() const { return static_cast<int>(SendMessageW(Bar(), PBM_GETRANGE, FALSE, 0)); }
    std::wstring Text(HWND w) const {
        wchar_t t[256] = {};
        GetWindowTextW(w, t, 256);
        return t;
    }

    WindowsMsiApi msi_;
    RecordingShell shell_;
    // Members are initialised in declaration order, so shell_ exists before handler_ is
    // constructed with a reference to it.
    CInstallUIHandler handler_{shell_};
};

// Each case sends a message kind combined with button flags. The handler keeps the button bits,
// adds the kind's icon and MB_SETFOREGROUND, and gives the kind's caption. In the fatal-exit case
// MB_OK gains MB_ICONERROR, while the out-of-disk-space case gains no icon at all.
TEST_F(HandlerTest, BoxesGetTheKindsIconForegroundAndCaptionAndReturnTheButton) {
    const struct {
        UINT value;
        int answer;
        UINT style;
        const wchar_t* caption;
    } cases[] = {
        {INSTALLMESSAGE_ERROR | MB_YESNO, IDYES, MB_YESNO | MB_ICONERROR | MB_SETFOREGROUND, L"Installation error"},
        {INSTALLMESSAGE_ERROR | MB_YESNO, IDNO, MB_YESNO | MB_ICONERROR | MB_SETFOREGROUND, L"Installation error"},
        {INSTALLMESSAGE_WARNING | MB_ICONINFORMATION, IDOK, 0x70 | MB_SETFOREGROUND, L"Warning"},
        {INSTALLMESSAGE_FATALEXIT | MB_OK, IDOK, MB_ICONERROR | MB_SETFOREGROUND, L"Fatal error"},
        {INSTALLMESSAGE_OUTOFDISKSPACE | MB_RETRYCANCEL, IDRETRY, MB_RETRYCANCEL | MB_SETFOREGROUND,
         L"Not enough disk space"},
    };
    for (const auto& c : cases) {
        shell_.answer = c.answer;
        // The template "Disk [1] is full" with field 1 "C:" is formatted into "Disk C: is full",
        // so the box shows the formatted record and not the raw template.
        EXPECT_EQ(Send(c.value, {L"Disk [1] is full", L"C:"}), c.answer);
        ASSERT_FALSE(shell_.boxes.empty());
        const Box& box = shell_.boxes.back();
        EXPECT_EQ(box.style, c.style) << std::hex << c.value;
        // The beep uses the style's icon bits, so the out-of-disk-space box beeps with 0.
        EXPECT_EQ(shell_.beeps.back(), c.style & 0xF0);
        EXPECT_EQ(box.caption, c.caption);
        EXPECT_EQ(box.text, L"Disk C: is full");
        // No common data has been sent, so the language stays 0.
        EXPECT_EQ(box.language, 0);
    }
}

TEST_F(HandlerTest, ABoxWithoutARecordShowsItsKindsText) {
    // A record handle of 0 still produces a box whose text is the kind's caption, and the handler
    // returns the shell's default answer, IDOK.
    EXPECT_EQ(InstallUIHandlerProc(&handler_, INSTALLMESSAGE_ERROR, 0), IDOK);
    ASSERT_EQ(shell_.boxes.size(), 1u);
    EXPECT_EQ(shell_.boxes[0].text, L"Installation error");
    EXPECT_EQ(shell_.boxes[0].caption, L"Installation error");
}

TEST_F(HandlerTest, CommonDataCaptionAndLanguageServeEveryLaterBox) {
    // In common data, field 1 selects what field 2 means. With "1", field 2 becomes the caption;
    // with "0", field 2 is read as the language number. Both values stay in force for every box
    // sent afterwards.
    Send(INSTALLMESSAGE_COMMONDATA, {L"", L"1", L"Kestrova Driver Setup"});
    Send(INSTALLMESSAGE_COMMONDATA, {L"", L"0", L"1031"});
    Send(INSTALLMESSAGE_FATALEXIT, {L"Stopped"});
    Send(INSTALLMESSAGE_WARNING, {L"Careful"});
    ASSERT_EQ(shell_.boxes.size(), 2u);
    for (const Box& box : shell_.boxes) {
        EXPECT_EQ(box.caption, L"Kestrova Driver Setup");
        EXPECT_EQ(box.language, 1031);
    }
}

TEST_F(HandlerTest, TheProgressWindowIsMadeHiddenShownAtStartAndDestroyedOnce) {
    // The first message of any kind creates the progress window, and it starts hidden.
    Send(INSTALLMESSAGE_INFO, {L"info"});
    ASSERT_TRUE(handler_.m_windowCreated);
    ASSERT_NE(handler_.m_progressWindow, nullptr);
    const HWND window = handler_.m_progressWindow->m_hWnd;
    ASSERT_TRUE(IsWindow(window));
    EXPECT_FALSE(IsWindowVisible(window));
    // A box before Start is owned by the hidden window.
    Send(INSTALLMESSAGE_ERROR, {L"early"});
    EXPECT_EQ(shell_.boxes.back().owner, window);

    // Start stores the operation and the title. The next action start shows the window, sets its
    // title, sets the header for kOperationRemove, and shows field 2 with "..." appended as the
    // action text.
    handler_.Start(kOperationRemove, L"Kestrova Driver Setup");
    Send(INSTALLMESSAGE_ACTIONSTART, {L"", L"RemoveFiles", L"Removing files"});
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(Text(window), L"Kestrova Driver Setup");
    EXPECT_EQ(Text(handler_.m_progressWindow->m_header.m_hWnd), L"Remove");
    EXPECT_EQ(Text(handler_.m_progressWindow->m_actionText.m_hWnd), L"Removing files...");

    // The DestroyProgressDlg action answers IDOK, destroys the window and clears the pointer. A
    // second request, or any later message, creates no new window.
    EXPECT_EQ(Send(INSTALLMESSAGE_ACTIONSTART, {L"", L"DestroyProgressDlg", L"DestroyProgressDlg"}), IDOK);
    EXPECT_EQ(handler_.m_progressWindow, nullptr);
    EXPECT_FALSE(IsWindow(window));
    Send(INSTALLMESSAGE_ACTIONSTART, {L"", L"DestroyProgressDlg", L"DestroyProgressDlg"});
    Send(INSTALLMESSAGE_INFO, {L"later"});
    EXPECT_EQ(handler_.m_progressWindow, nullptr);
    // Boxes are the desktop's from now on.
    Send(INSTALLMESSAGE_ERROR, {L"late"});
    EXPECT_EQ(shell_.boxes.back().owner, GetDesktopWindow());
}

TEST_F(HandlerTest, ProgressRecordsDriveTheBarAndNeverWrapIt) {
    Progress({L"", L"2", L"50"});  // creates the window; a report before any reset moves nothing
    EXPECT_EQ(handler_.m_progressDone, 0);
    // Progress type 0 resets the bar: field 2 is the total (here 1000) and field 3 is the
    // direction, where 0 fills the bar from empty.
    EXPECT_EQ(Progress({L"", L"0", L"1000", L"0", L"0"}), IDOK);
    EXPECT_EQ(BarMax(), 1000);
    EXPECT_EQ(BarPos(), 0);
    // Type 2 adds field 2's ticks, so the bar moves from 0 to 250.
    Progress({L"", L"2", L"250"});
    EXPECT_EQ(BarPos(), 250);
    Progress({L"", L"3", L"500"});  // a total addition changes nothing
    EXPECT_EQ(BarPos(), 250);
    Progress({L"", L"2"});  // lacks its tick count
    EXPECT_EQ(BarPos(), 250);

    // A rollback runs the bar back from full.
    Progress({L"", L"0", L"400", L"1", L"0"});
    EXPECT_EQ(BarMax(), 400);
    EXPECT_EQ(BarPos(), 400);
    Progress({L"", L"2", L"100"});
    EXPECT_EQ(BarPos(), 300);

    // Ticks beyond 32 bits are held at the full bar.
    Progress({L"", L"0", L"2147483647", L"0", L"0"});
    for (int i = 0; i < 3; ++i) Progress({L"", L"2", L"2147483647"});
    EXPECT_GT(handler_.m_progressDone, 2147483647);
    EXPECT_EQ(BarPos(), 2147483647);
}

// A type 1 record whose field 3 is "1" makes each action-data message advance the bar by field 2's
// ticks, so two messages take it from 0 to 20. A field 3 of "0", or a new action start, ends the
// stepping.
TEST_F(HandlerTest, ActionInformationStepsTheBarOnEachActionData) {
    Progress({L"", L"0", L"100", L"0", L"0"});
    Progress({L"", L"1", L"10", L"1"});
    Send(INSTALLMESSAGE_ACTIONDATA, {L"file a"});
    Send(INSTALLMESSAGE_ACTIONDATA, {L"file b"});
    EXPECT_EQ(BarPos(), 20);
    Progress({L"", L"1", L"10", L"0"});
    Send(INSTALLMESSAGE_ACTIONDATA, {L"file c"});
    EXPECT_EQ(BarPos(), 20);
    Progress({L"", L"1", L"10", L"1"});
    Send(INSTALLMESSAGE_ACTIONSTART, {L"", L"InstallFiles", L""});  // a new action stops the steps
    Send(INSTALLMESSAGE_ACTIONDATA, {L"file d"});
    EXPECT_EQ(BarPos(), 20);
}

// Once the progress window's cancel flag is set, progress messages answer IDCANCEL. Action-start
// and action-data messages still answer IDOK.
TEST_F(HandlerTest, AConfirmedCancelAnswersEveryProgressMessageOnly) {
    EXPECT_EQ(Progress({L"", L"0", L"100", L"0", L"0"}), IDOK);
    handler_.m_progressWindow->m_cancelRequested = true;
    EXPECT_EQ(Progress({L"", L"2", L"1"}), IDCANCEL);
    EXPECT_EQ(Progress({L"", L"3", L"1"}), IDCANCEL);
    EXPECT_EQ(Send(INSTALLMESSAGE_ACTIONSTART, {L"", L"A", L"B"}), IDOK);
    EXPECT_EQ(Send(INSTALLMESSAGE_ACTIONDATA, {L"x"}), IDOK);
}

TEST_F(HandlerTest, CommonDataHidesAndShowsTheCloseCommand) {
    // Common data with field 1 "2" and field 2 "0" removes SC_CLOSE from the system menu;
    // GetMenuState returns -1 for the missing item. Field 2 "1" clears the flag again.
    Send(INSTALLMESSAGE_COMMONDATA, {L"", L"2", L"0"});
    const HMENU menu = GetSystemMenu(handler_.m_progressWindow->m_hWnd, FALSE);
    EXPECT_EQ(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_TRUE(handler_.m_progressWindow->m_closeRemoved);
    Send(INSTALLMESSAGE_COMMONDATA, {L"", L"2", L"1"});
    EXPECT_FALSE(handler_.m_progressWindow->m_closeRemoved);
}

TEST_F(HandlerTest, UserMessagesLeaveTheFinalTextAndTheRebootRequest) {
    // User messages carry a value in field 0 and a keyword in field 1. "RebootNeed" with "0"
    // leaves the request unset.
    EXPECT_EQ(Send(INSTALLMESSAGE_USER, {L"0", L"RebootNeed"}), IDOK);
    EXPECT_FALSE(handler_.m_rebootNeeded);
    Send(INSTALLMESSAGE_USER, {L"%s is ready [1]", L"FinalDlgResult"});
    // The second FinalDlgResult message overwrites the first, so only the last text is kept.
    Send(INSTALLMESSAGE_USER, {L"%s is ready", L"FinalDlgResult"});
    EXPECT_EQ(handler_.m_finalText, L"%s is ready");
    Send(INSTALLMESSAGE_USER, {L"1"});  // lacks field 1
    EXPECT_FALSE(handler_.m_rebootNeeded);
    // Field 0 "1" together with "RebootNeed" sets the reboot request.
    Send(INSTALLMESSAGE_USER, {L"1", L"RebootNeed"});
    EXPECT_TRUE(handler_.m_rebootNeeded);
}

TEST_F(HandlerTest, ScheduleRebootIsSeenWithOrWithoutTheWindow) {
    Send(INSTALLMESSAGE_ACTIONSTART, {L"", L"DestroyProgressDlg", L"x"});
    EXPECT_EQ(handler_.m_progressWindow, nullptr);
    // ScheduleReboot is recorded even after the window has been destroyed.
    Send(INSTALLMESSAGE_ACTIONSTART, {L"", L"ScheduleReboot", L"Scheduling reboot operation"});
    EXPECT_TRUE(handler_.m_rebootScheduled);
}

TEST_F(HandlerTest, TheFilesInUsePageGetsEveryFieldAndItsAnswerGoesBack) {
    handler_.Start(kOperationInstall, L"Kestrova Driver Setup");
    shell_.pageAnswer = IDCANCEL;
    // The page receives the title given to Start and every field of the record, field 0 included,
    // and its answer is returned unchanged. IDCANCEL and IDRETRY leave m_rebootNeeded unset; only
    // IDOK sets it.
    EXPECT_EQ(Send(INSTALLMESSAGE_FILESINUSE, {L"tpl", L"a.exe", L"App A", L"b.exe"}), IDCANCEL);
    EXPECT_FALSE(handler_.m_rebootNeeded);
    EXPECT_EQ(shell_.pageTitle, L"Kestrova Driver Setup");
    EXPECT_THAT(shell_.pageFields, ::testing::ElementsAre(L"tpl", L"a.exe", L"App A", L"b.exe"));
    shell_.pageAnswer = IDRETRY;
    EXPECT_EQ(Send(INSTALLMESSAGE_FILESINUSE, {L"tpl"}), IDRETRY);
    EXPECT_FALSE(handler_.m_rebootNeeded);
    shell_.pageAnswer = IDOK;
    EXPECT_EQ(Send(INSTALLMESSAGE_FILESINUSE, {L"tpl", L"a.exe", L"App A"}), IDOK);
    EXPECT_TRUE(handler_.m_rebootNeeded);
}

TEST_F(HandlerTest, OtherKindsAnswerOkAndChangeNothing) {
    for (UINT value : {static_cast<UINT>(INSTALLMESSAGE_INFO), static_cast<UINT>(INSTALLMESSAGE_RESOLVESOURCE),
                       static_cast<UINT>(INSTALLMESSAGE_INITIALIZE), static_cast<UINT>(INSTALLMESSAGE_TERMINATE),
                       static_cast<UINT>(INSTALLMESSAGE_SHOWDIALOG), 0x0F000000u})
        EXPECT_EQ(Send(value, {L"x", L"RebootNeed"}), IDOK) << std::hex << value;
    EXPECT_TRUE(shell_.boxes.empty());
    EXPECT_FALSE(handler_.m_rebootNeeded);
}

TEST_F(HandlerTest, AFieldThatCannotBeReadKeepsItsPlace) {
    // A stream field does not read as text.
    const std::wstring stream = L"install_ui_stream.bin";
    // MsiRecordSetStreamW takes its stream from a file path, so a real file has to be written
    // first.
    const HANDLE f = CreateFileW(stream.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(f, "data", 4, &n, nullptr);
    CloseHandle(f);
    const MSIHANDLE record = MsiCreateRecord(2);
    ASSERT_EQ(MsiRecordSetStreamW(record, 1, stream.c_str()), 0u);
    MsiRecordSetStringW(record, 2, L"Copying new files");
    InstallUIHandlerProc(&handler_, INSTALLMESSAGE_ACTIONSTART, record);
    MsiCloseHandle(record);
    // Field 1 holds a stream and cannot be read as text, but it still keeps its slot in m_fields,
    // so field 2 stays at index 2 and becomes the action text.
    ASSERT_EQ(handler_.m_fields.size(), 3u);
    EXPECT_EQ(handler_.m_fields[2], L"Copying new files");
    EXPECT_EQ(Text(handler_.m_progressWindow->m_actionText.m_hWnd), L"Copying new files...");
}

TEST_F(HandlerTest, WaitingMessagesAreHandledAndAQuitIsHandedOn) {
    Send(INSTALLMESSAGE_INFO, {L"x"});
    const HWND window = handler_.m_progressWindow->m_hWnd;
    PostMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"posted"));  // handled by the pump
    // PostQuitMessage leaves WM_QUIT with code 7 in this thread's queue, and the handler's message
    // pump must leave it there.
    PostQuitMessage(7);
    Send(INSTALLMESSAGE_INFO, {L"y"});
    // The posted message went through the pump; only the quit is left, with its code, for the
    // thread's own loop.
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
    // The quit was the only thing left in the queue, so the posted WM_SETTEXT was consumed by the
    // pump.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(HandlerTest, StopClosesTheProgressWindowAlsoWhenTheInstallerDoesNotPassTheRequestOn) {
    handler_.Start(kOperationInstall, L"Setup");
    Send(INSTALLMESSAGE_INFO, {L"x"});
    ASSERT_NE(handler_.m_progressWindow, nullptr);
    const HWND window = handler_.m_progressWindow->m_hWnd;
    // Given install handle 0, the installer drops the destroy request, so Stop must destroy the
    // window itself.
    handler_.Stop(0);  // no package: the installer drops the request
    EXPECT_EQ(handler_.m_progressWindow, nullptr);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(HandlerTest, StopSendsTheDestroyRequestThroughTheInstaller) {
    wchar_t dir[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, dir);
    MSIHANDLE install = 0;
    MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
    // A real package is opened from test_packages under the current directory, with the internal
    // UI set to none.
    ASSERT_EQ(MsiOpenPackageW((std::wstring(dir) + L"\\test_packages\\simple.msi").c_str(), &install), 0u);
    // The handler is registered as the record callback with kInstallUIMessageFilter, so Stop's
    // request travels through the installer and back to the handler.
    ASSERT_EQ(MsiSetExternalUIRecord(InstallUIHandlerProc, kInstallUIMessageFilter, &handler_, nullptr), 0u);
    handler_.Start(kOperationInstall, L"Setup");
    Send(INSTALLMESSAGE_INFO, {L"x"});
    ASSERT_NE(handler_.m_progressWindow, nullptr);
    handler_.Stop(install);
    EXPECT_FALSE(handler_.m_started);
    EXPECT_EQ(handler_.m_progressWindow, nullptr);
    // The callback is removed before the package handle is closed and before handler_ goes away
    // with the fixture.
    MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr);
    MsiCloseHandle(install);
}

}  // namespace
}  // namespace perivox
