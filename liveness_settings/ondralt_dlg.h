// The one window of the utility: detection method and MQRV threshold of a QrvSettings pair.
#pragma once

#include "liveness_settings/qrv_settings.h"
#include "liveness_settings/scoped_icon.h"
#include "platform/app_framework/themed_kit.h"

class COndraltDlg : public appfw::CBCGPDialog {
public:
    // The dialog never has a parent; the argument is there for the usual shape.
    explicit COndraltDlg(const ondralt::QrvSettings& settings, appfw::CWnd* parent = nullptr);
    ~COndraltDlg() override;

    // After IDOK the edited pair, else the pair the dialog was built with.
    ondralt::QrvSettings GetSettings() const { return result_; }

protected:
    void DoDataExchange(appfw::CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnSettingChanged();
    void OnBnClickedOk();

    DECLARE_MESSAGE_MAP()

private:
    ondralt::ScopedIcon largeIcon_;
    ondralt::ScopedIcon smallIcon_;
    appfw::CBCGPStatic heading_;
    appfw::CBCGPComboBox modeList_;
    double threshold_;
    ondralt::QrvSettings result_;
};
