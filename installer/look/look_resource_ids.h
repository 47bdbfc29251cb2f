// Resource ids of the page look and the progress windows (shared by the .rc and the code).
#pragma once

// Dialogs and their controls.
#define IDD_PROGRESS 1014
#define IDC_PROGRESS_HEADER 1023
#define IDC_PROGRESS_BAR 1024
#define IDC_PROGRESS_ACTION 1025
#define IDD_UNPACK_PROGRESS 1029
#define IDC_UNPACK_BAR 1046
#define IDC_UNPACK_TEXT 1047
// The corner icon control the page look creates.
#define IDC_CORNER_ICON 0xFFFF

// Icons: the program's, and the operations' corner icons.
#define IDI_PROGRAM 900
#define IDI_OPERATION_INSTALL 1015
#define IDI_OPERATION_REMOVE 1016
#define IDI_OPERATION_REPAIR 1017
#define IDI_OPERATION_MODIFY 1018

// The background picture: resource type "PNG".
#define IDR_BACKGROUND_PNG 1028

// Strings.
#define IDS_NONE 1007
#define IDS_UNIT_KB 1010
#define IDS_UNIT_MB 1011
#define IDS_UNIT_GB 1012
#define IDS_CONFIRM_CANCEL 1020
#define IDS_ERROR_OCCURRED 1021
#define IDS_ACTION_FORMAT 1025
#define IDS_PLEASE_WAIT 1026
#define IDS_TITLE_INSTALL 1027
#define IDS_TITLE_REMOVE 1028
#define IDS_TITLE_REPAIR 1029
#define IDS_TITLE_MODIFY 1030
#define IDS_TITLE_UPDATE 1052
#define IDS_PREPARING 1056
#define IDS_EXTRACTING 1057
