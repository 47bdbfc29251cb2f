// Writes the program's version block (resource 1 16 "version.bin"): the description and
// product name carry filler after their text so that pack mode has room for longer ones; a
// resource script would cut them at the first zero.
#include <cstdio>

#include "installer/startup/version_info.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_version_info OUT.bin\n");
        return 2;
    }
    perivox::VersionResource r;
    r.fileVersionMS = r.productVersionMS = 0x00010000;
    r.fileVersionLS = r.productVersionLS = 0;
    r.texts = {
        {u"CompanyName", u"Kestrova", 0, u'\0'},         {u"FileDescription", u"Kestrova Scanner Setup", 170, u' '},
        {u"FileVersion", u"1.0.0.0", 13, u'\0'},         {u"InternalName", u"Perivox", 0, u'\0'},
        {u"OriginalFilename", u"Perivox.exe", 0, u'\0'}, {u"ProductName", u"Kestrova Scanner", 190, u' '},
        {u"ProductVersion", u"1.0.0.0", 13, u'\0'},
    };
    const std::vector<std::uint8_t> block = perivox::BuildVersionBlock(r);
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(block.data(), 1, block.size(), f) != block.size() || std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
