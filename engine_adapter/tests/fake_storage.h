// The pipeline's storage adapter in memory: records in storage order, the query and cursor
// calls the engine members make, a log of them and failures on demand. What a record hands out
// lives in blocks of exactly its size until the next storage call, as the service's storage
// promises no longer, so an over-read or a late read is a sanitizer finding.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/wbf/wbf_types.h"

namespace haskeld::test {

struct FakeRecord {
    WINBIO_IDENTITY identity{};
    bool hasIdentity = true;
    std::uint8_t subFactor = 1;
    std::vector<std::uint32_t> index;
    std::vector<std::uint8_t> blob;
    bool nullBlob = false;
    // The size the record claims, when it is not the blob's.
    std::optional<std::size_t> claimedBlobSize;
    std::uint8_t* payload = nullptr;
    std::size_t payloadSize = 0;
};

// A copy of what AddRecord was handed.
struct AddedRecord {
    WINBIO_IDENTITY identity{};
    std::uint8_t subFactor = 0;
    std::vector<std::uint32_t> index;
    std::size_t indexElementCount = 0;
    std::vector<std::uint8_t> blob;
    std::size_t blobSize = 0;
    std::uint8_t* payload = nullptr;
    std::size_t payloadSize = 0;
};

WINBIO_IDENTITY GuidIdentity(std::uint32_t n);

// A template blob: the adapter's header (with that version) and the engine template.
std::vector<std::uint8_t> Blob(std::uint32_t kind, const std::vector<std::uint8_t>& engineTemplate,
                               std::uint16_t version = 1);
// A vein template as the fake vein SDK makes it from an image whose first byte is `mark`.
std::vector<std::uint8_t> RawVeinTemplate(std::uint8_t mark);
std::vector<std::uint8_t> VeinBlob(std::uint8_t mark);

class FakeStorage {
public:
    FakeStorage();
    FakeStorage(const FakeStorage&) = delete;
    FakeStorage& operator=(const FakeStorage&) = delete;

    // The pipeline's StorageInterface and StorageContext become this storage's.
    void Install(WINBIO_PIPELINE& pipeline);

    // A record filed under {kind, 0} with `blob` as its template blob.
    FakeRecord& Add(std::uint32_t identity, std::uint32_t kind, std::vector<std::uint8_t> blob,
                    std::uint8_t subFactor = 1);

    // Members can be nulled here.
    WINBIO_STORAGE_INTERFACE table{};
    std::vector<FakeRecord> records;
    // Member name → the result it answers instead of doing anything.
    std::map<std::string, KstHResult> failures;
    std::vector<std::string> calls;
    std::vector<AddedRecord> added;
    // Whether AddRecord also files what it is given.
    bool keepAdded = true;
    // The vector of the last QueryByContent.
    std::vector<std::uint32_t> queriedIndex;
    std::uint8_t queriedSubFactor = 0;

    std::size_t Count(const std::string& member) const;

private:
    friend struct StorageCalls;
    // Logs the call, frees what the previous record handed out; true with *forced set when the
    // member is told to fail.
    bool Enter(const char* member, KstHResult* forced);

    std::vector<std::size_t> results_;
    std::size_t cursor_ = 0;
    std::unique_ptr<WINBIO_IDENTITY> handedIdentity_;
    std::unique_ptr<std::uint8_t[]> handedBlob_;
};

}  // namespace haskeld::test
