// Resource ids of Ondralt (read by the resource compiler too: plain defines only).
#pragma once

#define IDI_APP 128
#define IDD_QRV_SETTINGS 101
#define IDC_QRV_MODE 1000
#define IDC_MQRV_THRESHOLD 1001
#define IDC_HEADING 1010

#define IDS_APP_TITLE 57344
#define IDS_PARAMS_APPLIED 57345
#define IDS_PARAMS_FAILED 57346
