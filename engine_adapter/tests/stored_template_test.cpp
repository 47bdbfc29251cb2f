#include "engine_adapter/stored_template.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

namespace haskeld {
namespace {

// A blob in a block of exactly its size, so that a read beyond it is a sanitizer finding.
struct ExactBlob {
    explicit ExactBlob(const std::vector<std::uint8_t>& bytes)
        : size(bytes.size()), data(new std::uint8_t[bytes.size()]) {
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

std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> a, std::size_t templateBytes) {
    for (std::size_t i = 0; i < templateBytes; ++i) a.push_back(static_cast<std::uint8_t>(i));
    return a;
}

struct BlobCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::uint32_t kind;
    std::size_t templateOffset;  // where the engine template starts in the blob
    std::uint32_t templateLength;
};

void PrintTo(const BlobCase& c, std::ostream* os) { *os << c.what; }

class ReadingRules : public ::testing::TestWithParam<BlobCase> {};

TEST_P(ReadingRules, GiveTheKindAndTheTemplatesRealBytes) {
    const BlobCase& c = GetParam();
    const ExactBlob blob(c.bytes);
    const StoredTemplate t = ReadStoredTemplate(blob.data.get(), blob.size);
    EXPECT_EQ(t.Kind, c.kind);
    EXPECT_EQ(t.Template.Length, c.templateLength);
    if (c.kind != kNoAlgorithmKind) {
        EXPECT_EQ(t.Template.Data, blob.data.get() + c.templateOffset);
    } else {
        EXPECT_EQ(t.Template.Data, nullptr);
        EXPECT_EQ(t.Template.Length, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadingRules,
    ::testing::Values(
        BlobCase{"header, fingerprint", Concat(Header(kStoredTemplateMagic, 1, 0, 1), 669), 1, 12, 669},
        BlobCase{"header, vein", Concat(Header(kStoredTemplateMagic, 1, 0, 2), 6282), 2, 12, 6282},
        BlobCase{"header with an empty template", Header(kStoredTemplateMagic, 1, 0, 2), 2, 12, 0},
        BlobCase{"header with a short template", Concat(Header(kStoredTemplateMagic, 1, 0, 2), 31), 2, 12, 31},
        BlobCase{"version 2", Concat(Header(kStoredTemplateMagic, 2, 0, 1), 669), 0, 0, 0},
        BlobCase{"version 0", Concat(Header(kStoredTemplateMagic, 0, 0, 1), 669), 0, 0, 0},
        BlobCase{"reserved not 0", Concat(Header(kStoredTemplateMagic, 1, 1, 1), 669), 0, 0, 0},
        // Without the magic the whole blob is the template; its kind is read at offset 8.
        BlobCase{"no magic, kind 2 at offset 8", Concat(Header(0x3153564B, 32, 6250, 2), 100), 2, 0, 112},
        BlobCase{"no magic, exactly 12 bytes", Header(0, 0, 0, 1), 1, 0, 12},
        BlobCase{"no magic, other kind", Concat(Header(0x11111111, 0, 0, 7), 4), 7, 0, 16},
        // Too short for offset 8 to be read at all.
        BlobCase{"11 bytes", std::vector<std::uint8_t>(11, 2), 0, 0, 0},
        BlobCase{"magic alone", std::vector<std::uint8_t>{'O', 'I', 'B', 'K'}, 0, 0, 0},
        BlobCase{"1 byte", std::vector<std::uint8_t>{1}, 0, 0, 0},
        BlobCase{"empty", std::vector<std::uint8_t>{}, 0, 0, 0}));

TEST(StoredTemplate, ANullBlobIsKindZeroWhateverItsSize) {
    EXPECT_EQ(ReadStoredTemplate(nullptr, 0).Kind, kNoAlgorithmKind);
    const StoredTemplate t = ReadStoredTemplate(nullptr, 6294);
    EXPECT_EQ(t.Kind, kNoAlgorithmKind);
    EXPECT_EQ(t.Template.Length, 0u);
}

// A size the engines' 32-bit lengths cannot carry is refused before the blob is read.
TEST(StoredTemplate, ABlobBeyond32BitsIsKindZero) {
    if constexpr (sizeof(std::size_t) > 4) {
        const ExactBlob blob(Concat(Header(kStoredTemplateMagic, 1, 0, 1), 669));
        const std::size_t huge = std::size_t{std::numeric_limits<std::uint32_t>::max()} + 1;
        EXPECT_EQ(ReadStoredTemplate(blob.data.get(), huge).Kind, kNoAlgorithmKind);
        EXPECT_EQ(ReadStoredTemplate(blob.data.get(), huge + 669).Template.Length, 0u);
    }
}

TEST(StoredTemplate, ARecordWithoutAnIdentityIsKindZero) {
    std::vector<std::uint8_t> bytes = Concat(Header(kStoredTemplateMagic, 1, 0, 1), 669);
    WINBIO_IDENTITY identity{};
    WINBIO_STORAGE_RECORD record{};
    record.TemplateBlob = bytes.data();
    record.TemplateBlobSize = bytes.size();
    record.Identity = &identity;
    EXPECT_EQ(ReadStoredRecord(record).Kind, 1u);
    EXPECT_EQ(ReadStoredRecord(record).Template.Length, 669u);
    record.Identity = nullptr;
    EXPECT_EQ(ReadStoredRecord(record).Kind, kNoAlgorithmKind);
}

TEST(StoredTemplate, TheHeaderIsOibkVersionOneReservedZeroAndTheKind) {
    std::uint8_t blob[12];
    std::memset(blob, 0xEE, sizeof blob);
    WriteStoredTemplateHeader(blob, 2);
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
