// A file's version block read back as the system reads it, for the tests of what the build or
// pack mode wrote into a program's or a DLL's version resource.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace support::test {

struct Translation {
    WORD language = 0, codePage = 0;
};
// U.S. English, Unicode: the table the programs' resource scripts write.
inline constexpr Translation kUsEnglish{0x0409, 0x04B0};

// A string of a table with the length the system gives for it (characters with the
// terminator: the room a later rewrite has for it).
struct VersionString {
    std::wstring text;
    UINT length = 0;
};

class VersionBlock {
public:
    // Empty when the file has no block or it cannot be read.
    static VersionBlock OfFile(const std::wstring& path);
    static VersionBlock OfModule(HMODULE module);

    bool empty() const { return block_.empty(); }
    // The fixed numbers; none when the block has none.
    std::optional<VS_FIXEDFILEINFO> Fixed() const;
    std::vector<Translation> Translations() const;
    // `name` in the table of `translation`; none when the table or the name is missing.
    std::optional<VersionString> String(Translation translation, const std::wstring& name) const;

private:
    std::vector<BYTE> block_;
};

}  // namespace support::test
