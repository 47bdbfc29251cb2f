// The last page of an interactive run: the result's icon and one sentence naming the product,
// the operation and how it ended.
#pragma once

#include <string>

#include "installer/package/finish_text.h"
#include "installer/look/page_look.h"

class CFinishDlg : public CBitmapDialog {
public:
    CFinishDlg(const std::wstring& caption, const std::wstring& productName, std::int32_t operation,
               perivox::FinishResult result, const std::wstring& finalText, appfw::CWnd* parent);
    ~CFinishDlg() override;

    // The sentence: the package's final text after a success, else the table's, with the
    // product name in place of the first "%s" only.
    std::wstring BuildResultText() const;

    std::wstring m_caption;
    std::wstring m_productName;
    std::int32_t m_operation;
    perivox::FinishResult m_result;
    std::wstring finalText;
    HICON m_resultIcon = nullptr;
    appfw::CStatic m_iconCtrl;
    appfw::CStatic m_text;

protected:
    void DoDataExchange(appfw::CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnFinishClicked() { OnOK(); }

    DECLARE_MESSAGE_MAP()
};
