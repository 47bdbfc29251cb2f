// The bootstrapper's version block as the pack mode tests and the fuzz seeds build it: the four
// texts pack mode rewrites, with the room the shipped block gives them.
#pragma once

#include <cstdint>

#include "installer/startup/version_info.h"

namespace perivox::test {

inline VersionResource ShippedVersion(std::uint16_t language = 0x0409, std::uint16_t codepage = 1200) {
    VersionResource r;
    r.fileVersionMS = r.productVersionMS = 0x00010000;
    r.language = language;
    r.codepage = codepage;
    r.texts = {
        {u"FileDescription", u"Kestrova Scanner Setup", 170, u' '},
        {u"FileVersion", u"1.0.0.0", 13, u'\0'},
        {u"ProductName", u"Kestrova Scanner", 190, u' '},
        {u"ProductVersion", u"1.0.0.0", 13, u'\0'},
    };
    return r;
}

}  // namespace perivox::test
