// Resource ids of the start-up (read by the resource compiler too: plain defines only).
#pragma once

#define IDS_REBOOT_QUESTION 1046
