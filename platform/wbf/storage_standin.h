// A storage adapter for the engine adapter under test, natively and under the service host:
// records in memory, in storage order, with failures injected per member and a call log. The
// buffers a GetCurrentRecord hands out are blocks of exactly their size, valid only until the
// next storage call, as the service promises; that call overwrites them with kPoisonByte, and
// the call after it frees them. An adapter that keeps using them reads the pattern for one more
// call, never another record's bytes by chance; a read past their end is a sanitizer finding.
// Portable: no <windows.h>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "platform/wbf/wbf_types.h"

namespace wbfhost {

inline constexpr std::uint8_t kPoisonByte = 0xDD;

enum class StorageMember {
    GetDatabaseSize,
    AddRecord,
    QueryBySubject,
    QueryByContent,
    GetRecordCount,
    FirstRecord,
    NextRecord,
    GetCurrentRecord,
};

struct StoredRecord {
    WINBIO_IDENTITY identity{};
    std::uint8_t subFactor = 0;
    std::vector<std::uint32_t> indexVector;
    std::vector<std::uint8_t> templateBlob;
    std::vector<std::uint8_t> payload;
    // How GetCurrentRecord hands the record out where a storage could hand it out broken: no
    // identity, no blob, or a blob size other than the blob's.
    bool nullIdentity = false;
    bool nullBlob = false;
    std::optional<std::size_t> claimedBlobSize;
};

struct StorageCall {
    StorageMember member;
    KstHResult result;
    std::uint8_t subFactor;                  // queries
    std::vector<std::uint32_t> indexVector;  // QueryByContent
    // GetCurrentRecord: the record as handed out (its buffers live until the next call).
    WINBIO_STORAGE_RECORD record{};
};

// What AddRecord was handed, for each record it stored: the pointers as given (the caller's,
// gone once it returns) and a copy of what they pointed at.
struct AddedRecord {
    WINBIO_STORAGE_RECORD given{};
    StoredRecord copy;
};

class StorageStandIn {
public:
    // What GetDatabaseSize reports as room left beside the records held.
    static constexpr std::size_t kCapacity = 1000;

    StorageStandIn();
    ~StorageStandIn();
    StorageStandIn(const StorageStandIn&) = delete;
    StorageStandIn& operator=(const StorageStandIn&) = delete;

    // Points the pipeline's StorageInterface and StorageContext at this storage.
    void Bind(WINBIO_PIPELINE& pipeline);
    WINBIO_STORAGE_INTERFACE* Interface() { return &interface_; }

    // Puts a record straight into the database, behind those held; the reference stays valid
    // while the record is held.
    StoredRecord& Seed(StoredRecord record);
    const std::deque<StoredRecord>& Records() const { return records_; }
    void ClearRecords();
    const std::vector<AddedRecord>& Added() const { return added_; }

    // The n-th call of `member` from now answers `result` without doing anything; n = 0: every
    // call. A later injection for the same member replaces the earlier one.
    void Fail(StorageMember member, KstHResult result, unsigned n = 0);
    void ClearFailures();
    // Leaves the member's slot null, as a storage adapter without it would.
    void RemoveMember(StorageMember member);
    // Every slot back to this storage's member.
    void RestoreMembers();

    const std::vector<StorageCall>& Calls() const { return calls_; }
    // The members called, in order.
    std::vector<StorageMember> CalledMembers() const;
    // The last call of `member` in the log, or null.
    const StorageCall* LastCall(StorageMember member) const;
    unsigned CallCount(StorageMember member) const;
    // Empties the log and the records added; the counts injections go by stay.
    void ClearCalls();

    // Poisons what the last GetCurrentRecord handed out and frees what was poisoned before
    // (every member does this first).
    void Poison();

    // The member functions themselves, as the interface table holds them.
    static KstHResult KST_WINBIO_CALL GetDatabaseSize(WINBIO_PIPELINE*, std::size_t*, std::size_t*);
    static KstHResult KST_WINBIO_CALL AddRecord(WINBIO_PIPELINE*, WINBIO_STORAGE_RECORD*);
    static KstHResult KST_WINBIO_CALL QueryBySubject(WINBIO_PIPELINE*, WINBIO_IDENTITY*, std::uint8_t);
    static KstHResult KST_WINBIO_CALL QueryByContent(WINBIO_PIPELINE*, std::uint8_t, std::uint32_t*, std::size_t);
    static KstHResult KST_WINBIO_CALL GetRecordCount(WINBIO_PIPELINE*, std::size_t*);
    static KstHResult KST_WINBIO_CALL FirstRecord(WINBIO_PIPELINE*);
    static KstHResult KST_WINBIO_CALL NextRecord(WINBIO_PIPELINE*);
    static KstHResult KST_WINBIO_CALL GetCurrentRecord(WINBIO_PIPELINE*, WINBIO_STORAGE_RECORD*);

private:
    struct Injection {
        KstHResult result;
        unsigned atCall;  // absolute call number of the member; 0: every call
    };
    struct HandedOut {
        std::uint8_t* block;
        std::size_t size;
    };

    static StorageStandIn* From(WINBIO_PIPELINE* pipeline);
    // Logs the call and says whether an injected failure answers it.
    std::optional<KstHResult> Enter(StorageMember member, std::uint8_t subFactor = 0,
                                    std::vector<std::uint32_t> indexVector = {});
    KstHResult Leave(KstHResult result);
    std::uint8_t* HandOut(const void* data, std::size_t size);

    WINBIO_STORAGE_INTERFACE interface_{};
    std::deque<StoredRecord> records_;
    std::vector<AddedRecord> added_;
    std::vector<std::size_t> resultSet_;  // indexes into records_
    bool haveResultSet_ = false;
    std::size_t current_ = 0;
    std::vector<StorageCall> calls_;
    std::vector<std::optional<Injection>> injections_;
    std::vector<unsigned> callCounts_;
    std::vector<HandedOut> handedOut_;
    std::vector<HandedOut> poisoned_;
};

// Identities as the storage compares them: type and the bytes of that type's value.
bool SameIdentity(const WINBIO_IDENTITY& a, const WINBIO_IDENTITY& b);

}  // namespace wbfhost
