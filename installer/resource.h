// Resource ids of Perivox (read by the resource compiler too: plain defines only). The page
// look keeps its ids in a header of its own.
#pragma once

#define IDS_SETUP_TITLE 1006
