// Resource ids of Perivox (read by the resource compiler too: plain defines only). The page
// look's ids are in look_resource.h.
#pragma once

#define IDS_SETUP_TITLE 1006
