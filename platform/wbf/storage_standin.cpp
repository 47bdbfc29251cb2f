/*
 * Serves as an in-memory storage adapter that the pipeline reaches through a table of static
 * members. Bind stores `this` as the pipeline's storage context, and each member gets it back
 * through From. Every member runs Enter first, which poisons or frees earlier handed-out buffers,
 * counts and logs the call, and may answer with an injected failure. Otherwise the member does its
 * work and records the final result through Leave. The queries build resultSet_ as indexes into
 * records_, and GetRecordCount, FirstRecord, NextRecord and GetCurrentRecord then walk that set.
 */
#include "platform/wbf/storage_standin.h"

#include <cstring>

namespace wbfhost {
namespace {

// Must equal the number of StorageMember values, because injections_ and callCounts_ are indexed
// by them.
constexpr std::size_t kMembers = 8;

// Uses the enum's value as the vector index, so GetDatabaseSize is slot 0 and GetCurrentRecord is
// slot 7.
std::size_t Index(StorageMember m) { return static_cast<std::size_t>(m); }

}  // namespace

bool SameIdentity(const WINBIO_IDENTITY& a, const WINBIO_IDENTITY& b) {
    // Identities of different types never match, so a SID identity never equals a GUID one even
    // when their bytes agree.
    if (a.Type != b.Type) return false;
    switch (a.Type) {
    case WINBIO_ID_TYPE_GUID:
        return std::memcmp(&a.Value.TemplateGuid, &b.Value.TemplateGuid, sizeof(WINBIO_UUID)) == 0;
    case WINBIO_ID_TYPE_SID:
        // Checks the size against the buffer bound before memcmp, so a claimed size larger than
        // the SID buffer is treated as a mismatch rather than read.
        return a.Value.AccountSid.Size == b.Value.AccountSid.Size && a.Value.AccountSid.Size <= KST_WINBIO_SID_SIZE &&
               std::memcmp(a.Value.AccountSid.Data, b.Value.AccountSid.Data, a.Value.AccountSid.Size) == 0;
    default:
        // Any other type compares the whole value union byte for byte, so bytes left over from
        // another type's use of the union count too.
        return std::memcmp(&a.Value, &b.Value, sizeof a.Value) == 0;
    }
}

// Starts one empty injection and a zero count for each member, then fills the table's slots.
StorageStandIn::StorageStandIn() : injections_(kMembers), callCounts_(kMembers, 0) {
    interface_.Version = {1, 0};
    // The 3 marks this table as a storage adapter's, as the inline comment states.
    interface_.Type = 3;  // a storage adapter
    interface_.Size = sizeof interface_;
    RestoreMembers();
}

// Puts back any slots that RemoveMember cleared.
void StorageStandIn::RestoreMembers() {
    interface_.GetDatabaseSize = &StorageStandIn::GetDatabaseSize;
    interface_.AddRecord = &StorageStandIn::AddRecord;
    interface_.QueryBySubject = &StorageStandIn::QueryBySubject;
    interface_.QueryByContent = &StorageStandIn::QueryByContent;
    interface_.GetRecordCount = &StorageStandIn::GetRecordCount;
    interface_.FirstRecord = &StorageStandIn::FirstRecord;
    interface_.NextRecord = &StorageStandIn::NextRecord;
    interface_.GetCurrentRecord = &StorageStandIn::GetCurrentRecord;
}

// The first Poison frees the blocks already poisoned and then poisons and moves the latest
// handouts. The second frees those, so every block is released.
StorageStandIn::~StorageStandIn() {
    Poison();
    Poison();
}

void StorageStandIn::Bind(WINBIO_PIPELINE& pipeline) {
    // Points the pipeline at this object's own table, so the table lives only as long as this
    // object.
    pipeline.StorageInterface = &interface_;
    // The storage adapter's own context, as the service keeps one per pipeline.
    pipeline.StorageContext = reinterpret_cast<WINIBIO_STORAGE_CONTEXT*>(this);
}

// records_ is a deque, so push_back leaves existing references and the result set's indexes valid.
// A seeded record is not in a result set until the next query.
StoredRecord& StorageStandIn::Seed(StoredRecord record) {
    records_.push_back(std::move(record));
    return records_.back();
}

// Also drops the result set, because its indexes would point at records that no longer exist.
void StorageStandIn::ClearRecords() {
    records_.clear();
    resultSet_.clear();
    haveResultSet_ = false;
    current_ = 0;
}

void StorageStandIn::Fail(StorageMember member, KstHResult result, unsigned n) {
    // n counts from the current call count. With 1 call made and n = 2, atCall is 3, so only the
    // second call from now fails. n = 0 gives atCall 0, meaning every call.
    const unsigned at = n ? callCounts_[Index(member)] + n : 0;
    injections_[Index(member)] = Injection{result, at};
}

void StorageStandIn::ClearFailures() {
    // Call counts are not reset, so a later Fail still counts from the true total.
    for (auto& i : injections_) i.reset();
}

// Only clears the slot. The member stays callable directly, and RestoreMembers puts it back.
void StorageStandIn::RemoveMember(StorageMember member) {
    switch (member) {
    case StorageMember::GetDatabaseSize:
        interface_.GetDatabaseSize = nullptr;
        break;
    case StorageMember::AddRecord:
        interface_.AddRecord = nullptr;
        break;
    case StorageMember::QueryBySubject:
        interface_.QueryBySubject = nullptr;
        break;
    case StorageMember::QueryByContent:
        interface_.QueryByContent = nullptr;
        break;
    case StorageMember::GetRecordCount:
        interface_.GetRecordCount = nullptr;
        break;
    case StorageMember::FirstRecord:
        interface_.FirstRecord = nullptr;
        break;
    case StorageMember::NextRecord:
        interface_.NextRecord = nullptr;
        break;
    case StorageMember::GetCurrentRecord:
        interface_.GetCurrentRecord = nullptr;
        break;
    }
}

// Counts survive ClearCalls, and they include calls answered by an injection.
unsigned StorageStandIn::CallCount(StorageMember member) const { return callCounts_[Index(member)]; }

std::vector<StorageMember> StorageStandIn::CalledMembers() const {
    std::vector<StorageMember> members;
    for (const StorageCall& c : calls_) members.push_back(c.member);
    return members;
}

// Searches from the newest entry, so with repeated calls the latest one is returned.
const StorageCall* StorageStandIn::LastCall(StorageMember member) const {
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
        if (it->member == member) return &*it;
    return nullptr;
}

// Leaves records_, the counts and the injections as they are.
void StorageStandIn::ClearCalls() {
    calls_.clear();
    added_.clear();
}

void StorageStandIn::Poison() {
    // Blocks poisoned on the call before are freed now, one call after being poisoned.
    for (const HandedOut& h : poisoned_) delete[] h.block;
    poisoned_.clear();
    // Only the latest GetCurrentRecord's blocks are overwritten. The swap makes them the ones
    // freed on the next call and leaves handedOut_ empty.
    for (const HandedOut& h : handedOut_) std::memset(h.block, kPoisonByte, h.size);
    poisoned_.swap(handedOut_);
}

StorageStandIn* StorageStandIn::From(WINBIO_PIPELINE* pipeline) {
    // A null pipeline gives null, and each member then returns E_POINTER without logging.
    return pipeline ? reinterpret_cast<StorageStandIn*>(pipeline->StorageContext) : nullptr;
}

std::optional<KstHResult> StorageStandIn::Enter(StorageMember member, std::uint8_t subFactor,
                                                std::vector<std::uint32_t> indexVector) {
    // Runs before anything else, so a GetCurrentRecord also spoils the buffers that the previous
    // GetCurrentRecord handed out.
    Poison();
    const unsigned call = ++callCounts_[Index(member)];
    // Logged as S_OK here and overwritten by the injected result or by Leave, so the log entry
    // exists even for failed calls.
    calls_.push_back({member, S_OK, subFactor, std::move(indexVector)});
    std::optional<Injection>& inj = injections_[Index(member)];
    // An injection set for another call number lets this call through untouched.
    if (!inj || (inj->atCall != 0 && inj->atCall != call)) return std::nullopt;
    const KstHResult result = inj->result;
    // A one-shot injection is removed once it fires, but an every-call injection stays until
    // ClearFailures.
    if (inj->atCall != 0) inj.reset();
    calls_.back().result = result;
    return result;
}

KstHResult StorageStandIn::Leave(KstHResult result) {
    // Writes to the entry that Enter added last. This relies on Enter having run in the same
    // member.
    calls_.back().result = result;
    return result;
}

// Hands out a heap copy that this object owns. Poison spoils it on the next call and frees it on
// the call after.
std::uint8_t* StorageStandIn::HandOut(const void* data, std::size_t size) {
    // Never a zero-length block: the record's pointer must be non-null and poisonable.
    auto* block = new std::uint8_t[size ? size : 1];
    if (size) std::memcpy(block, data, size);
    handedOut_.push_back({block, size ? size : 1});
    return block;
}

// Reports the number of records held and the room left out of kCapacity.
KstHResult KST_WINBIO_CALL StorageStandIn::GetDatabaseSize(WINBIO_PIPELINE* p, std::size_t* available,
                                                           std::size_t* total) {
    StorageStandIn* s = From(p);
    if (!s) return E_POINTER;
    if (auto failed = s->Enter(StorageMember::GetDatabaseSize)) return *failed;
    if (!available || !total) return s->Leave(E_POINTER);
    *total = s->records_.size();
    *available = kCapacity > *total ? kCapacity - *total : 0;
    return s->Leave(S_OK);
}

KstHResult KST_WINBIO_CALL StorageStandIn::AddRecord(WINBIO_PIPELINE* p, WINBIO_STORAGE_RECORD* r) {
    StorageStandIn* s = From(p);
    if (!s) return E_POINTER;
    if (auto failed = s->Enter(StorageMember::AddRecord)) return *failed;
    // Refuses a null record or identity, and any null buffer whose count is nonzero. A null buffer
    // with a zero count is accepted as empty.
    if (!r || !r->Identity || (!r->TemplateBlob && r->TemplateBlobSize) || (!r->IndexVector && r->IndexElementCount) ||
        (!r->PayloadBlob && r->PayloadBlobSize))
        return s->Leave(E_POINTER);
    StoredRecord copy;
    copy.identity = *r->Identity;
    copy.subFactor = r->SubFactor;
    // Copies the caller's bytes, so later changes to the caller's buffers do not reach the stored
    // record.
    if (r->IndexElementCount) copy.indexVector.assign(r->IndexVector, r->IndexVector + r->IndexElementCount);
    if (r->TemplateBlobSize) copy.templateBlob.assign(r->TemplateBlob, r->TemplateBlob + r->TemplateBlobSize);
    if (r->PayloadBlobSize) copy.payload.assign(r->PayloadBlob, r->PayloadBlob + r->PayloadBlobSize);
    s->records_.push_back(copy);
    // Keeps the caller's pointers next to the copy. Calls refused by an injection return before
    // this point and add nothing.
    s->added_.push_back({*r, std::move(copy)});
    return s->Leave(S_OK);
}

// Selects the records whose identity and sub-factor match, in storage order, and resets the cursor
// to the first of them.
KstHResult KST_WINBIO_CALL StorageStandIn::QueryBySubject(WINBIO_PIPELINE* p, WINBIO_IDENTITY* identity,
                                                          std::uint8_t subFactor) {
    StorageStandIn* s = From(p);
    if (!s) return E_POINTER;
    if (auto failed = s->Enter(StorageMember::QueryBySubject, subFactor)) return *failed;
    if (!identity) return s->Leave(E_POINTER);
    s->resultSet_.clear();
    for (std::size_t i = 0; i < s->records_.size(); ++i) {
        const StoredRecord& r = s->records_[i];
        // A wildcard identity matches every record, and WINBIO_SUBTYPE_ANY matches every
        // sub-factor.
        const bool who = identity->Type == WINBIO_ID_TYPE_WILDCARD || SameIdentity(r.identity, *identity);
        if (who && (subFactor == WINBIO_SUBTYPE_ANY || r.subFactor == subFactor)) s->resultSet_.push_back(i);
    }
    // An empty match leaves no result set, so the walking members then answer
    // WINBIO_E_DATABASE_NO_RESULTS.
    s->haveResultSet_ = !s->resultSet_.empty();
    s->current_ = 0;
    return s->Leave(s->haveResultSet_ ? S_OK : WINBIO_E_DATABASE_NO_RESULTS);
}

KstHResult KST_WINBIO_CALL StorageStandIn::QueryByContent(WINBIO_PIPELINE* p, std::uint8_t subFactor,
                                                          std::uint32_t* indexVector, std::size_t count) {
    StorageStandIn* s = From(p);
    if (!s) return E_POINTER;
    // The asked vector is built before Enter so the log holds it even when an injection answers
    // the call.
    std::vector<std::uint32_t> asked;
    if (indexVector) asked.assign(indexVector, indexVector + count);
    if (auto failed = s->Enter(StorageMember::QueryByContent, subFactor, asked)) return *failed;
    // A null vector with count 0 is accepted and matches only records whose index vector is empty.
    if (!indexVector && count) return s->Leave(E_POINTER);
    s->resultSet_.clear();
    for (std::size_t i = 0; i < s->records_.size(); ++i) {
        const StoredRecord& r = s->records_[i];
        // The index vector must match exactly, length included, so {1, 0} does not match {1}.
        if (r.indexVector == asked && (subFactor == WINBIO_SUBTYPE_ANY || r.subFactor == subFactor))
            s->resultSet_.push_back(i);
    }
    s->haveResultSet_ = !s->resultSet_.empty();
    s->current_ = 0;
    return s->Leave(s->haveResultSet_ ? S_OK : WINBIO_E_DATABASE_NO_RESULTS);
}

// Reports the size of the current result set.
KstHResult KST_WINBIO_CALL StorageStandIn::GetRecordCount(WINBIO_PIPELINE* p, std::size_t* count) {
    StorageStandIn* s = From(p);
    if (!s) return E_POINTER;
    if (auto failed = s->Enter(StorageMember::GetRecordCount)) return *failed;
    if (!count) return s->Leave(E_POINTER);
    if (!s->haveResultSet_) return s->Leave(WINBIO_E_DATABASE_NO_RESULTS);
    *count = s->resultSet_.size();
    return s->Leave(S_OK);
}

// Only rewinds the cursor. The result set stays as the last query left it.
KstHResult KST_WINBIO_CALL StorageStandIn::FirstRecord(WINBIO_PIPELINE* p) {
    StorageStandIn* s = From(p);
    if (!s) return E_POINTER;
    if (auto failed = s->Enter(StorageMember::FirstRecord)) return *failed;
    if (!s->haveResultSet_) return s->Leave(WINBIO_E_DATABASE_NO_RESULTS);
    s->current_ = 0;
    return s->Leave(S_OK);
}

KstHResult KST_WINBIO_CALL StorageStandIn::NextRecord(WINBIO_PIPELINE* p) {
    StorageStandIn* s = From(p);
    if (!s) return E_POINTER;
    if (auto failed = s->Enter(StorageMember::NextRecord)) return *failed;
    if (!s->haveResultSet_) return s->Leave(WINBIO_E_DATABASE_NO_RESULTS);
    // The cursor stays on the last entry. With 2 results and the cursor at 1, 1 + 1 >= 2 gives
    // NO_MORE_RECORDS.
    if (s->current_ + 1 >= s->resultSet_.size()) return s->Leave(WINBIO_E_DATABASE_NO_MORE_RECORDS);
    ++s->current_;
    return s->Leave(S_OK);
}

// Fills the caller's record with pointers to fresh copies that stay valid only until the next
// storage call.
KstHResult KST_WINBIO_CALL StorageStandIn::GetCurrentRecord(WINBIO_PIPELINE* p, WINBIO_STORAGE_RECORD* out) {
    StorageStandIn* s = From(p);
    if (!s) return E_POINTER;
    if (auto failed = s->Enter(StorageMember::GetCurrentRecord)) return *failed;
    if (!out) return s->Leave(E_POINTER);
    if (!s->haveResultSet_) return s->Leave(WINBIO_E_DATABASE_NO_RESULTS);
    // The cursor is an index into resultSet_, and resultSet_ holds an index into records_.
    const StoredRecord& r = s->records_[s->resultSet_[s->current_]];
    // Copies of our own, so that what the caller keeps past the next call can be spoiled.
    out->Identity =
        r.nullIdentity ? nullptr : reinterpret_cast<WINBIO_IDENTITY*>(s->HandOut(&r.identity, sizeof r.identity));
    out->SubFactor = r.subFactor;
    // An empty vector still gets a one-byte block from HandOut, so the pointer is non-null and the
    // count is 0. The payload works the same way.
    out->IndexVector = reinterpret_cast<std::uint32_t*>(
        s->HandOut(r.indexVector.data(), r.indexVector.size() * sizeof(std::uint32_t)));
    out->IndexElementCount = r.indexVector.size();
    out->TemplateBlob = r.nullBlob ? nullptr : s->HandOut(r.templateBlob.data(), r.templateBlob.size());
    // A claimed size changes only the reported size. The block keeps the blob's real length, so
    // reading past it goes outside the allocation.
    out->TemplateBlobSize = r.claimedBlobSize.value_or(r.templateBlob.size());
    out->PayloadBlob = s->HandOut(r.payload.data(), r.payload.size());
    out->PayloadBlobSize = r.payload.size();
    // Logs the pointers as handed out, so a test can compare them with what the caller kept.
    s->calls_.back().record = *out;
    return s->Leave(S_OK);
}

}  // namespace wbfhost
