/*
 * Implements the in-memory storage adapter and the helpers that build identities and template
 * blobs. The constructor fills a function table with StorageCalls' static members. Install points
 * a pipeline's interface and context at this object, and each call recovers it from the context.
 * Every call first goes through Enter, which logs the call, drops what the previous
 * GetCurrentRecord handed out and may return a forced result. The two queries fill results_ with
 * record positions and reset cursor_; FirstRecord, NextRecord, GetRecordCount and GetCurrentRecord
 * then work over that list.
 */
#include "engine_adapter/tests/fake_storage.h"

#include <algorithm>
#include <cstring>

#include "engine_adapter/stored_template.h"
#include "engine_adapter/tests/fake_adapter_system.h"

namespace haskeld::test {

WINBIO_IDENTITY GuidIdentity(std::uint32_t n) {
    WINBIO_IDENTITY identity{};
    identity.Type = WINBIO_ID_TYPE_GUID;
    // Different n always differ in the GUID's first field, and the last byte repeats n's low byte.
    identity.Value.TemplateGuid = {n, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, static_cast<std::uint8_t>(n)}};
    return identity;
}

std::vector<std::uint8_t> Blob(std::uint32_t kind, const std::vector<std::uint8_t>& engineTemplate,
                               std::uint16_t version) {
    // Twelve header bytes come before the engine template, so a 100-byte template gives a 112-byte
    // blob.
    std::vector<std::uint8_t> blob(12 + engineTemplate.size());
    WriteStoredTemplateHeader(blob.data(), kind);
    // The version is copied after the header is written, so it replaces whatever the header put in
    // bytes 4 and 5.
    std::memcpy(blob.data() + 4, &version, 2);
    // The copy is skipped for an empty template, whose data() may be null.
    if (!engineTemplate.empty()) std::memcpy(blob.data() + 12, engineTemplate.data(), engineTemplate.size());
    return blob;
}

std::vector<std::uint8_t> RawVeinTemplate(std::uint8_t mark) {
    std::vector<std::uint8_t> t(FakeVeinSdk::kTemplateBytes);
    FakeVeinSdk::WriteTemplate(t.data(), mark);
    return t;
}

// Files the vein template under kind 2 with the default version 1.
std::vector<std::uint8_t> VeinBlob(std::uint8_t mark) { return Blob(2, RawVeinTemplate(mark)); }

namespace {

// Precondition: the pipeline's context was set by Install on a FakeStorage that is still alive.
FakeStorage& Of(WINBIO_PIPELINE* pipeline) { return *reinterpret_cast<FakeStorage*>(pipeline->StorageContext); }

bool SameIdentity(const WINBIO_IDENTITY& a, const WINBIO_IDENTITY& b) {
    // Compares the whole struct byte by byte, so identities match only if all their bytes match;
    // GuidIdentity zero-fills first, so the identities it builds compare by their values.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

struct StorageCalls {
    static KstHResult KST_WINBIO_CALL GetDatabaseSize(WINBIO_PIPELINE* p, std::size_t* available,
                                                      std::size_t* total) {
        FakeStorage& s = Of(p);
        KstHResult forced;
        if (s.Enter("GetDatabaseSize", &forced)) return forced;
        *available = *total = s.records.size();
        return S_OK;
    }

    static KstHResult KST_WINBIO_CALL AddRecord(WINBIO_PIPELINE* p, WINBIO_STORAGE_RECORD* r) {
        FakeStorage& s = Of(p);
        KstHResult forced;
        if (s.Enter("AddRecord", &forced)) return forced;
        // Identity, index and template are copied because the caller's buffers need not outlive
        // the call; only the payload pointer is kept.
        AddedRecord a;
        a.identity = *r->Identity;
        a.subFactor = r->SubFactor;
        a.index.assign(r->IndexVector, r->IndexVector + r->IndexElementCount);
        a.indexElementCount = r->IndexElementCount;
        a.blob.assign(r->TemplateBlob, r->TemplateBlob + r->TemplateBlobSize);
        a.blobSize = r->TemplateBlobSize;
        a.payload = r->PayloadBlob;
        a.payloadSize = r->PayloadBlobSize;
        s.added.push_back(a);
        // With keepAdded false, calls are still logged in added, but later queries cannot find the
        // record.
        if (s.keepAdded) {
            FakeRecord kept;
            kept.identity = a.identity;
            kept.subFactor = a.subFactor;
            kept.index = a.index;
            kept.blob = a.blob;
            kept.payload = a.payload;
            kept.payloadSize = a.payloadSize;
            s.records.push_back(kept);
        }
        return S_OK;
    }

    static KstHResult KST_WINBIO_CALL QueryBySubject(WINBIO_PIPELINE* p, WINBIO_IDENTITY* identity,
                                                     std::uint8_t subFactor) {
        FakeStorage& s = Of(p);
        KstHResult forced;
        if (s.Enter("QueryBySubject", &forced)) return forced;
        // A forced failure returns before this line, so the previous results and cursor stay as
        // they were.
        s.results_.clear();
        for (std::size_t i = 0; i < s.records.size(); ++i) {
            const FakeRecord& r = s.records[i];
            if (SameIdentity(r.identity, *identity) &&
                (subFactor == WINBIO_SUBTYPE_ANY || r.subFactor == subFactor)) {
                s.results_.push_back(i);
            }
        }
        s.cursor_ = 0;
        // With no match the list is still cleared and the cursor reset before NO_RESULTS is
        // returned.
        return s.results_.empty() ? WINBIO_E_DATABASE_NO_RESULTS : S_OK;
    }

    static KstHResult KST_WINBIO_CALL QueryByContent(WINBIO_PIPELINE* p, std::uint8_t subFactor,
                                                     std::uint32_t* index, std::size_t count) {
        FakeStorage& s = Of(p);
        // The query is recorded before Enter, so a call told to fail is still captured.
        s.queriedIndex.assign(index, index + count);
        s.queriedSubFactor = subFactor;
        KstHResult forced;
        if (s.Enter("QueryByContent", &forced)) return forced;
        s.results_.clear();
        for (std::size_t i = 0; i < s.records.size(); ++i) {
            // Needs exact vector equality, length included; Add files {kind, 0}, so a query must
            // send both elements.
            if (s.records[i].index == s.queriedIndex) s.results_.push_back(i);
        }
        s.cursor_ = 0;
        return s.results_.empty() ? WINBIO_E_DATABASE_NO_RESULTS : S_OK;
    }

    static KstHResult KST_WINBIO_CALL GetRecordCount(WINBIO_PIPELINE* p, std::size_t* count) {
        FakeStorage& s = Of(p);
        KstHResult forced;
        if (s.Enter("GetRecordCount", &forced)) return forced;
        *count = s.results_.size();
        return S_OK;
    }

    static KstHResult KST_WINBIO_CALL FirstRecord(WINBIO_PIPELINE* p) {
        FakeStorage& s = Of(p);
        KstHResult forced;
        if (s.Enter("FirstRecord", &forced)) return forced;
        s.cursor_ = 0;
        return s.results_.empty() ? WINBIO_E_DATABASE_NO_RESULTS : S_OK;
    }

    static KstHResult KST_WINBIO_CALL NextRecord(WINBIO_PIPELINE* p) {
        FakeStorage& s = Of(p);
        KstHResult forced;
        if (s.Enter("NextRecord", &forced)) return forced;
        // The cursor stays on the last result: with three results and the cursor at 2, this
        // returns NO_MORE_RECORDS, and with no results it returns NO_MORE_RECORDS at once.
        if (s.cursor_ + 1 >= s.results_.size()) return WINBIO_E_DATABASE_NO_MORE_RECORDS;
        ++s.cursor_;
        return S_OK;
    }

    static KstHResult KST_WINBIO_CALL GetCurrentRecord(WINBIO_PIPELINE* p, WINBIO_STORAGE_RECORD* out) {
        FakeStorage& s = Of(p);
        KstHResult forced;
        if (s.Enter("GetCurrentRecord", &forced)) return forced;
        // Before any query, or after one with no matches, there is no current record.
        if (s.cursor_ >= s.results_.size()) return WINBIO_E_DATABASE_NO_RESULTS;
        const FakeRecord& r = s.records[s.results_[s.cursor_]];
        // Enter has just reset both handed buffers, so a record with hasIdentity false hands out a
        // null Identity, and one with nullBlob hands out a null TemplateBlob.
        if (r.hasIdentity) s.handedIdentity_ = std::make_unique<WINBIO_IDENTITY>(r.identity);
        if (!r.nullBlob) {
            // The buffer is exactly the blob's size, so any read past it is a sanitizer finding;
            // an empty blob still gets a non-null zero-length allocation.
            s.handedBlob_.reset(new std::uint8_t[r.blob.size()]);
            if (!r.blob.empty()) std::memcpy(s.handedBlob_.get(), r.blob.data(), r.blob.size());
        }
        out->Identity = s.handedIdentity_.get();
        out->SubFactor = r.subFactor;
        // Records are never handed out with their index vector.
        out->IndexVector = nullptr;
        out->IndexElementCount = 0;
        out->TemplateBlob = s.handedBlob_.get();
        // A claimed size lets a test hand out a length that differs from the bytes really there.
        out->TemplateBlobSize = r.claimedBlobSize.value_or(r.blob.size());
        out->PayloadBlob = r.payload;
        out->PayloadBlobSize = r.payloadSize;
        return S_OK;
    }
};

FakeStorage::FakeStorage() {
    table.Type = 3;
    table.Size = sizeof table;
    // Any of these entries can later be nulled through the public table.
    table.GetDatabaseSize = &StorageCalls::GetDatabaseSize;
    table.AddRecord = &StorageCalls::AddRecord;
    table.QueryBySubject = &StorageCalls::QueryBySubject;
    table.QueryByContent = &StorageCalls::QueryByContent;
    table.GetRecordCount = &StorageCalls::GetRecordCount;
    table.FirstRecord = &StorageCalls::FirstRecord;
    table.NextRecord = &StorageCalls::NextRecord;
    table.GetCurrentRecord = &StorageCalls::GetCurrentRecord;
}

void FakeStorage::Install(WINBIO_PIPELINE& pipeline) {
    pipeline.StorageInterface = &table;
    // The context is this object reinterpreted, which Of reverses; the storage must outlive every
    // call the pipeline makes.
    pipeline.StorageContext = reinterpret_cast<WINIBIO_STORAGE_CONTEXT*>(this);
}

FakeRecord& FakeStorage::Add(std::uint32_t identity, std::uint32_t kind, std::vector<std::uint8_t> blob,
                             std::uint8_t subFactor) {
    FakeRecord r;
    r.identity = GuidIdentity(identity);
    r.subFactor = subFactor;
    r.index = {kind, 0};
    r.blob = std::move(blob);
    records.push_back(std::move(r));
    // The returned reference is invalidated by the next Add or kept AddRecord, since records may
    // reallocate.
    return records.back();
}

std::size_t FakeStorage::Count(const std::string& member) const {
    // Counts log entries equal to the exact member name.
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), member));
}

bool FakeStorage::Enter(const char* member, KstHResult* forced) {
    // What the last record handed out is gone now.
    handedIdentity_.reset();
    // Buffers are dropped even when the call is then forced to fail.
    handedBlob_.reset();
    // The call is logged before the failure check, so forced calls are counted too.
    calls.emplace_back(member);
    const auto it = failures.find(member);
    if (it == failures.end()) return false;
    *forced = it->second;
    // A member named in failures skips all its work and answers only the mapped result.
    return true;
}

}  // namespace haskeld::test
