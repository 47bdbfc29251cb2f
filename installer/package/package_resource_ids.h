// Resource ids of the message handler's boxes and the finish and files-in-use pages (shared
// by the .rc and the code).
#pragma once

// Dialogs and their controls.
#define IDD_FINISH 1019
#define IDC_FINISH_TEXT 1026
#define IDC_FINISH_BUTTON 1027
#define IDD_FILE_IN_USE 1025
#define IDC_FILE_IN_USE_TITLE 1035
#define IDC_FILE_IN_USE_LIST 1037
#define IDC_FILE_IN_USE_RETRY 1040
// The result icon the finish page creates.
#define IDC_FINISH_ICON 0xFFFF

// Icons: the finish page's results and the files-in-use page's corner.
#define IDI_RESULT_SUCCEEDED 1020
#define IDI_RESULT_CANCELLED 1021
#define IDI_RESULT_INTERRUPTED 1022
#define IDI_FILE_IN_USE 1026

// Strings: the message boxes' captions.
#define IDS_BOX_FATAL_ERROR 1022
#define IDS_BOX_INSTALL_ERROR 1023
#define IDS_BOX_WARNING 1024
#define IDS_BOX_DISK_SPACE 1045
// The finish sentences, by result and operation.
#define IDS_FINISH_INSTALLED 1031
#define IDS_FINISH_REMOVED 1032
#define IDS_FINISH_REPAIRED 1033
#define IDS_FINISH_MODIFIED 1034
#define IDS_FINISH_UPDATED 1053
#define IDS_FINISH_INSTALL_ABORTED 1035
#define IDS_FINISH_REMOVE_ABORTED 1036
#define IDS_FINISH_REPAIR_ABORTED 1037
#define IDS_FINISH_MODIFY_ABORTED 1038
#define IDS_FINISH_UPDATE_ABORTED 1055
#define IDS_FINISH_INSTALL_INTERRUPTED 1039
#define IDS_FINISH_REMOVE_INTERRUPTED 1040
#define IDS_FINISH_REPAIR_INTERRUPTED 1041
#define IDS_FINISH_MODIFY_INTERRUPTED 1042
#define IDS_FINISH_UPDATE_INTERRUPTED 1054
// The files-in-use list's columns.
#define IDS_COLUMN_PROCESS 1043
#define IDS_COLUMN_BLOCKING 1044
