// The licence agreement page: the package's RTF licence in a rich edit view, Next only once the
// terms are accepted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "installer/look/page_look.h"

// The caller's licence bytes read as a stream; the bytes stay the caller's.
struct LicenceStream {
    const char* data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
};

class CLicenseAgreementDlg : public CBitmapDialog, public CConnerIconMixDlg {
public:
    CLicenseAgreementDlg(const std::wstring& caption, const char* licence, std::uint32_t size, appfw::CWnd* parent);

protected:
    void DoDataExchange(appfw::CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnBnClickedAccept();

    DECLARE_MESSAGE_MAP()

private:
    std::wstring m_caption;
    LicenceStream licenceStream;
    appfw::CWnd m_view;
    appfw::CButton m_accept;
    appfw::CButton m_next;
    appfw::CStatic m_title;
    appfw::CFont m_titleFont;
};
