/*
 * Checks the reading of stored template blobs against the shared case table, with each blob copied
 * into a block of exactly its own size. Also covers null blobs, sizes beyond 32 bits, the bytes
 * WriteStoredTemplateHeader writes and the index vector for a kind.
 */
#include "engine_adapter/stored_template.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_adapter/tests/stored_blob_cases.h"
#include "engine_adapter/tests/stored_records.h"

namespace haskeld {
namespace {

// A blob in a block of exactly its size, so that a read beyond it is a sanitizer finding.
struct ExactBlob {
    explicit ExactBlob(const std::vector<std::uint8_t>& bytes)
        : size(bytes.size()), data(new std::uint8_t[bytes.size()]) {
        // An empty case such as Empty still gets a valid zero-length block. The copy is skipped so
        // that the empty vector's data pointer is never passed to memcpy.
        if (size != 0) std::memcpy(data.get(), bytes.data(), size);
    }
    std::size_t size;
    std::unique_ptr<std::uint8_t[]> data;
};

std::vector<std::uint8_t> Header(std::uint32_t magic, std::uint16_t version, std::uint16_t reserved,
                                 std::uint32_t kind) {
    std::vector<std::uint8_t> h(12);
    std::memcpy(h.data(), &magic, 4);
    std::memcpy(h.data() + 4, &version, 2);
    std::memcpy(h.data() + 6, &reserved, 2);
    std::memcpy(h.data() + 8, &kind, 4);
    return h;
}

// Appends templateBytes filler bytes counting 0, 1, 2 and so on, wrapping at 256. For example, 669
// bytes give a blob of 12 + 669 = 681.
std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> a, std::size_t templateBytes) {
    for (std::size_t i = 0; i < templateBytes; ++i) a.push_back(static_cast<std::uint8_t>(i));
    return a;
}

class ReadingRules : public ::testing::TestWithParam<stored_blobs::StoredBlobCase> {};

TEST_P(ReadingRules, GiveTheKindAndTheTemplatesRealBytes) {
    const stored_blobs::StoredBlobCase& c = GetParam();
    const stored_blobs::StoredBlobRecord r = stored_blobs::StoredBlobOf(c.shape, test::RawVeinTemplate(5));
    const ExactBlob blob(r.bytes);
    WINBIO_IDENTITY identity{};
    WINBIO_STORAGE_RECORD record{};
    // NullBlob keeps the size of header and template with a null pointer, and SizeBeyond32Bits
    // adds 2^32 to the real size. So TemplateBlobSize can differ from the bytes actually held.
    record.Identity = r.nullIdentity ? nullptr : &identity;
    record.TemplateBlob = r.nullBlob ? nullptr : blob.data.get();
    record.TemplateBlobSize = r.size;
    const StoredTemplate t = ReadStoredRecord(record);
    EXPECT_EQ(t.Kind, c.kind);
    // When a kind is read, the template runs from its offset to the stated end. For Header, offset
    // 12 and size 12 + T give length T. For a headerless raw blob the whole blob is the template.
    if (c.kind != kNoAlgorithmKind) {
        EXPECT_EQ(t.Template.Data, blob.data.get() + c.templateOffset);
        EXPECT_EQ(t.Template.Length, r.size - c.templateOffset);
    } else {
        EXPECT_EQ(t.Template.Data, nullptr);
        EXPECT_EQ(t.Template.Length, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadingRules, ::testing::ValuesIn(stored_blobs::kStoredBlobCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StoredTemplate, ANullBlobIsKindZeroWhateverItsSize) {
    EXPECT_EQ(ReadStoredTemplate(nullptr, 0).Kind, kNoAlgorithmKind);
    const StoredTemplate t = ReadStoredTemplate(nullptr, 6294);
    EXPECT_EQ(t.Kind, kNoAlgorithmKind);
    EXPECT_EQ(t.Template.Length, 0u);
}

// A size the engines' 32-bit lengths cannot carry is refused before the blob is read.
TEST(StoredTemplate, ABlobBeyond32BitsIsKindZero) {
    // Only where size_t is wider than 32 bits can a size above the u32 range be formed, so the
    // case is skipped elsewhere.
    if constexpr (sizeof(std::size_t) > 4) {
        const ExactBlob blob(Concat(Header(kStoredTemplateMagic, 1, 0, 1), 669));
        // huge is 2^32, one above the largest u32, although the block holds only 681 bytes. A
        // reading that looked at the bytes would run past the block.
        const std::size_t huge = std::size_t{std::numeric_limits<std::uint32_t>::max()} + 1;
        EXPECT_EQ(ReadStoredTemplate(blob.data.get(), huge).Kind, kNoAlgorithmKind);
        EXPECT_EQ(ReadStoredTemplate(blob.data.get(), huge + 669).Template.Length, 0u);
    }
}

TEST(StoredTemplate, TheHeaderIsOibkVersionOneReservedZeroAndTheKind) {
    std::uint8_t blob[12];
    // Filling with 0xEE makes any byte the writer leaves untouched show up in the memcmp.
    std::memset(blob, 0xEE, sizeof blob);
    WriteStoredTemplateHeader(blob, 2);
    // The version 1 and kind 2 are laid out little-endian: low byte first, then zeros.
    const std::uint8_t expected[12] = {'O', 'I', 'B', 'K', 1, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(std::memcmp(blob, expected, sizeof blob), 0);
    // Written and read back, it is the rule of a version-1 header.
    EXPECT_EQ(ReadStoredTemplate(blob, sizeof blob).Kind, 2u);
}

TEST(StoredTemplate, TheIndexVectorIsTheKindThenZero) {
    const IndexVector v = IndexVectorFor(2);
    EXPECT_EQ(v.Elements[0], 2u);
    EXPECT_EQ(v.Elements[1], 0u);
    EXPECT_EQ(kIndexVectorLength, 2u);
}

}  // namespace
}  // namespace haskeld
