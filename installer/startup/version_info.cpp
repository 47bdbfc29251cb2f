/*
 * Serializes a version resource tree into a little-endian byte block, and looks values up in such
 * a block by a backslash path. BuildVersionBlock assembles a fixed root value, one string table
 * keyed by language and codepage, and a translation node. Write then emits the nodes depth first,
 * each starting on a 4-byte boundary, and patches in each node's total length after its children
 * are written. FindVersionValue parses node headers in place, checking each against the block
 * size, and walks down one path segment at a time.
 */
#include "installer/startup/version_info.h"

#include <algorithm>
#include <cstring>

namespace perivox {

namespace {

// One node of the tree. valueLength counts characters for text nodes (type 1) and bytes for binary
// ones, while value holds the raw bytes.
struct Node {
    std::u16string key;
    std::uint16_t type = 1;  // 1 text, 0 binary
    std::uint16_t valueLength = 0;
    std::vector<std::uint8_t> value;
    std::vector<Node> children;
};

void Align(std::vector<std::uint8_t>& out) {
    while (out.size() % 4) out.push_back(0);
}

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}

// The length placeholder written first is overwritten once the key, the value and all children are
// in out. It therefore covers the padding before each child, but not any padding after the last
// one.
void Write(const Node& node, std::vector<std::uint8_t>& out) {
    Align(out);
    const std::size_t start = out.size();
    Put16(out, 0);
    Put16(out, node.valueLength);
    Put16(out, node.type);
    for (char16_t c : node.key) Put16(out, c);
    Put16(out, 0);
    // The value starts on a 4-byte boundary after the key's terminating zero.
    Align(out);
    out.insert(out.end(), node.value.begin(), node.value.end());
    for (const Node& child : node.children) Write(child, out);
    const auto length = static_cast<std::uint16_t>(out.size() - start);
    out[start] = static_cast<std::uint8_t>(length);
    out[start + 1] = static_cast<std::uint8_t>(length >> 8);
}

// Only ASCII letters are folded, so any other character matches only itself.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

std::uint16_t Get16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }

std::size_t Aligned(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

}  // namespace

std::vector<std::uint8_t> BuildVersionBlock(const VersionResource& r) {
    // The fixed part is the 13 32-bit words below, 13 × 4 = 52 bytes, hence a binary value length
    // of 52.
    Node root{u"VS_VERSION_INFO", 0, 52, {}, {}};
    for (std::uint32_t v : {0xFEEF04BDu, 0x00010000u, r.fileVersionMS, r.fileVersionLS, r.productVersionMS,
                            r.productVersionLS, 0x3Fu, 0u, 0x00040004u, r.fileType, 0u, 0u, 0u}) {
        Put32(root.value, v);
    }
    const char16_t hex[] = u"0123456789abcdef";
    std::u16string tableKey;
    // Each part becomes four lowercase hex digits, language first. The defaults 0x0409 and 1200
    // (0x04b0) give "040904b0".
    for (std::uint16_t part : {r.language, r.codepage}) {
        for (int shift = 12; shift >= 0; shift -= 4) tableKey += hex[(part >> shift) & 0xF];
    }
    Node table{tableKey, 1, 0, {}, {}};
    for (const VersionText& t : r.texts) {
        // The room never drops below the text plus its zero. For example, "1.0" with room 6 and
        // filler u'x' stores 1, ., 0, zero, x, x, with a value length of 6.
        const std::uint16_t room = std::max<std::uint16_t>(t.room, static_cast<std::uint16_t>(t.text.size() + 1));
        Node value{t.name, 1, room, {}, {}};
        for (std::size_t i = 0; i < room; ++i) {
            const char16_t c = i < t.text.size() ? t.text[i] : i == t.text.size() ? u'\0' : t.filler;
            Put16(value.value, c);
        }
        table.children.push_back(std::move(value));
    }
    Node strings{u"StringFileInfo", 1, 0, {}, {std::move(table)}};
    Node translation{u"Translation", 0, 4, {}, {}};
    Put16(translation.value, r.language);
    Put16(translation.value, r.codepage);
    Node vars{u"VarFileInfo", 1, 0, {}, {std::move(translation)}};
    root.children.push_back(std::move(strings));
    root.children.push_back(std::move(vars));
    std::vector<std::uint8_t> out;
    Write(root, out);
    return out;
}

std::optional<VersionValue> FindVersionValue(const std::uint8_t* block, std::size_t size, const std::u16string& path) {
    // One node: its end, its value and the start of its children.
    struct Parsed {
        std::size_t end, value, children;
        std::uint16_t valueLength;
        std::u16string key;
    };
    auto parse = [&](std::size_t at) -> std::optional<Parsed> {
        if (at + 6 > size) return std::nullopt;
        const std::size_t length = Get16(block + at);
        // A node shorter than its 6-byte header, or one reaching past the block, ends the search
        // with nothing.
        if (length < 6 || at + length > size) return std::nullopt;
        Parsed p{at + length, 0, 0, Get16(block + at + 2), {}};
        const std::uint16_t type = Get16(block + at + 4);
        std::size_t k = at + 6;
        for (; k + 2 <= p.end && Get16(block + k) != 0; k += 2) p.key += static_cast<char16_t>(Get16(block + k));
        // A key whose terminating zero is not inside the node fails the parse.
        if (k + 2 > p.end) return std::nullopt;
        p.value = Aligned(k + 2);
        // Text values are counted in 16-bit characters, so their length is doubled to bytes before
        // aligning to find the children.
        p.children = Aligned(p.value + (type == 1 ? p.valueLength * 2u : p.valueLength));
        if (p.value > p.end) return std::nullopt;
        return p;
    };
    std::optional<Parsed> node = parse(0);
    if (!node) return std::nullopt;
    std::size_t from = 0;
    // Each segment between backslashes selects the first child whose key matches. Leading and
    // repeated backslashes are skipped, so an empty path or "\" returns the root's value, the
    // fixed part.
    while (from < path.size()) {
        while (from < path.size() && path[from] == u'\\') ++from;
        if (from >= path.size()) break;
        std::size_t to = path.find(u'\\', from);
        if (to == std::u16string::npos) to = path.size();
        const std::u16string want = path.substr(from, to - from);
        std::optional<Parsed> found;
        for (std::size_t at = node->children; at < node->end;) {
            std::optional<Parsed> child = parse(at);
            if (!child) return std::nullopt;
            bool same = child->key.size() == want.size();
            for (std::size_t i = 0; same && i < want.size(); ++i) same = Lower(child->key[i]) == Lower(want[i]);
            if (same) {
                found = child;
                break;
            }
            // Siblings follow each other on 4-byte boundaries after the previous node's end.
            at = Aligned(child->end);
        }
        if (!found) return std::nullopt;
        node = found;
        from = to;
    }
    return VersionValue{node->value, node->valueLength};
}

}  // namespace perivox
