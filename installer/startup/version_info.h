// The version resource's block (the published VS_VERSIONINFO layout: nodes of length, value
// length, type, key, value and children, each on a 4-byte boundary), built here so that the
// program's own resource can carry texts with rooms larger than the texts, which a resource
// script cannot express; and read back by path for checks off Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace perivox {

struct VersionText {
    std::u16string name;
    std::u16string text;
    // Characters kept for the value, terminating zero included (at least the text's + 1);
    // the rest after the zero is `filler`.
    std::uint16_t room = 0;
    char16_t filler = u'\0';
};

struct VersionResource {
    std::uint32_t fileVersionMS = 0, fileVersionLS = 0, productVersionMS = 0, productVersionLS = 0;
    std::uint32_t fileType = 1;  // an application
    std::uint16_t language = 0x0409;
    std::uint16_t codepage = 1200;
    std::vector<VersionText> texts;
};

std::vector<std::uint8_t> BuildVersionBlock(const VersionResource& resource);

struct VersionValue {
    std::size_t offset = 0;    // of the value in the block
    std::uint16_t length = 0;  // characters for a text, bytes otherwise
};
// The value at a path as the system's query finds it ("\" the fixed part,
// "\VarFileInfo\Translation", "\StringFileInfo\040904b0\ProductName"); keys compared without
// case. Nothing when the path or the block does not hold.
std::optional<VersionValue> FindVersionValue(const std::uint8_t* block, std::size_t size, const std::u16string& path);

}  // namespace perivox
