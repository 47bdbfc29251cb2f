// The storage stand-in through its interface table, as the engine adapter calls it; natively and
// under Wine.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/wbf/storage_standin.h"

namespace wbfhost {
namespace {

// Sets only Data1, so two identities made here are equal exactly when their numbers are.
WINBIO_IDENTITY Guid(std::uint32_t n) {
    WINBIO_IDENTITY id{};
    id.Type = WINBIO_ID_TYPE_GUID;
    id.Value.TemplateGuid.Data1 = n;
    return id;
}

// Gives a record with index vector {kind, 0}, a 20-byte template of `fill` and a 2-byte payload of
// `fill`.
StoredRecord Record(std::uint32_t who, std::uint8_t subFactor, std::uint32_t kind, std::uint8_t fill) {
    StoredRecord r;
    r.identity = Guid(who);
    r.subFactor = subFactor;
    r.indexVector = {kind, 0};
    r.templateBlob.assign(20, fill);
    r.payload = {fill, fill};
    return r;
}

class StorageStandInTest : public ::testing::Test {
protected:
    StorageStandInTest() { storage.Bind(pipeline); }
    WINBIO_STORAGE_INTERFACE& I() { return *pipeline.StorageInterface; }
    KstHResult Current(WINBIO_STORAGE_RECORD& r) { return I().GetCurrentRecord(&pipeline, &r); }
    // Queries with WINBIO_SUBTYPE_ANY, so only the kind decides which records match.
    KstHResult ByContent(std::uint32_t kind) {
        std::uint32_t v[2] = {kind, 0};
        return I().QueryByContent(&pipeline, WINBIO_SUBTYPE_ANY, v, 2);
    }

    StorageStandIn storage;
    WINBIO_PIPELINE pipeline{};
};

TEST_F(StorageStandInTest, AddRecordKeepsCopiesInStorageOrder) {
    WINBIO_IDENTITY id = Guid(7);
    std::uint32_t index[2] = {2, 0};
    std::uint8_t blob[3] = {1, 2, 3};
    std::uint8_t payload[1] = {9};
    WINBIO_STORAGE_RECORD r{&id, 4, index, 2, blob, 3, payload, 1};
    ASSERT_EQ(I().AddRecord(&pipeline, &r), S_OK);
    // The second AddRecord stores a copy made from the caller's buffers at that time, so only the
    // second record starts with 0x55.
    blob[0] = 0x55;  // the caller's buffers are its own again
    r.PayloadBlob = nullptr;
    r.PayloadBlobSize = 0;
    ASSERT_EQ(I().AddRecord(&pipeline, &r), S_OK);

    ASSERT_EQ(storage.Records().size(), 2u);
    EXPECT_EQ(storage.Records()[0].templateBlob, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(storage.Records()[0].payload, (std::vector<std::uint8_t>{9}));
    EXPECT_EQ(storage.Records()[1].templateBlob[0], 0x55);
    EXPECT_TRUE(storage.Records()[1].payload.empty());
    EXPECT_EQ(storage.Records()[0].indexVector, (std::vector<std::uint32_t>{2, 0}));
    EXPECT_EQ(storage.Records()[0].subFactor, 4);

    // A record with a null identity is refused and not stored, so the total stays at 2.
    r.Identity = nullptr;
    EXPECT_EQ(I().AddRecord(&pipeline, &r), E_POINTER);
    std::size_t available = 0, total = 0;
    EXPECT_EQ(I().GetDatabaseSize(&pipeline, &available, &total), S_OK);
    EXPECT_EQ(total, 2u);
    EXPECT_EQ(available, StorageStandIn::kCapacity - 2);
}

TEST_F(StorageStandInTest, QueriesWalkTheirResultSetsInOrder) {
    storage.Seed(Record(1, 1, 1, 0x11));
    storage.Seed(Record(2, 1, 2, 0x22));
    storage.Seed(Record(3, 2, 1, 0x33));

    // Kind 1 matches the first and third seeded records, so the count is 2 and the walk goes from
    // record 1 to record 3.
    ASSERT_EQ(ByContent(1), S_OK);
    std::size_t count = 0;
    ASSERT_EQ(I().GetRecordCount(&pipeline, &count), S_OK);
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(I().FirstRecord(&pipeline), S_OK);
    WINBIO_STORAGE_RECORD r{};
    ASSERT_EQ(Current(r), S_OK);
    EXPECT_EQ(r.Identity->Value.TemplateGuid.Data1, 1u);
    EXPECT_EQ(r.TemplateBlobSize, 20u);
    EXPECT_EQ(r.TemplateBlob[0], 0x11);
    EXPECT_EQ(r.PayloadBlobSize, 2u);
    ASSERT_EQ(I().NextRecord(&pipeline), S_OK);
    ASSERT_EQ(Current(r), S_OK);
    EXPECT_EQ(r.Identity->Value.TemplateGuid.Data1, 3u);
    EXPECT_EQ(r.SubFactor, 2);
    EXPECT_EQ(I().NextRecord(&pipeline), WINBIO_E_DATABASE_NO_MORE_RECORDS);

    // A query with no match leaves no result set, so GetRecordCount and GetCurrentRecord also
    // report no results.
    EXPECT_EQ(ByContent(5), WINBIO_E_DATABASE_NO_RESULTS);
    EXPECT_EQ(I().GetRecordCount(&pipeline, &count), WINBIO_E_DATABASE_NO_RESULTS);
    EXPECT_EQ(Current(r), WINBIO_E_DATABASE_NO_RESULTS);

    WINBIO_IDENTITY who = Guid(2);
    EXPECT_EQ(I().QueryBySubject(&pipeline, &who, 1), S_OK);
    ASSERT_EQ(Current(r), S_OK);
    EXPECT_EQ(r.TemplateBlob[0], 0x22);
    EXPECT_EQ(I().QueryBySubject(&pipeline, &who, 2), WINBIO_E_DATABASE_NO_RESULTS);
    EXPECT_EQ(I().QueryBySubject(&pipeline, &who, WINBIO_SUBTYPE_ANY), S_OK);
    // Only the type changes. A SID identity never matches a GUID record, whatever its bytes.
    who.Type = WINBIO_ID_TYPE_SID;
    EXPECT_EQ(I().QueryBySubject(&pipeline, &who, 1), WINBIO_E_DATABASE_NO_RESULTS);
}

TEST_F(StorageStandInTest, HandedOutBuffersArePoisonedAtTheNextCall) {
    storage.Seed(Record(1, 1, 1, 0x11));
    ASSERT_EQ(ByContent(1), S_OK);
    WINBIO_STORAGE_RECORD r{};
    ASSERT_EQ(Current(r), S_OK);
    const std::uint8_t* blob = r.TemplateBlob;
    const std::uint8_t* payload = r.PayloadBlob;
    ASSERT_EQ(blob[19], 0x11);
    std::size_t count = 0;
    // Any storage call spoils the earlier buffers. Here GetRecordCount's entry overwrites all 20
    // template bytes and the payload.
    ASSERT_EQ(I().GetRecordCount(&pipeline, &count), S_OK);
    for (std::size_t i = 0; i < 20; ++i) ASSERT_EQ(blob[i], wbfhost::kPoisonByte) << i;
    EXPECT_EQ(payload[0], wbfhost::kPoisonByte);
    // The stored record itself is untouched.
    EXPECT_EQ(storage.Records()[0].templateBlob[0], 0x11);
}

TEST_F(StorageStandInTest, InjectedFailuresAndMissingMembers) {
    storage.Seed(Record(1, 1, 1, 0x11));
    // The call count is 0 here, so n = 2 makes only the second ByContent fail and the third
    // succeed.
    storage.Fail(StorageMember::QueryByContent, E_FAIL, 2);
    EXPECT_EQ(ByContent(1), S_OK);
    EXPECT_EQ(ByContent(1), E_FAIL);
    EXPECT_EQ(ByContent(1), S_OK);

    // With no n, every FirstRecord fails until ClearFailures.
    storage.Fail(StorageMember::FirstRecord, static_cast<KstHResult>(0x80098010u));
    EXPECT_EQ(I().FirstRecord(&pipeline), static_cast<KstHResult>(0x80098010u));
    EXPECT_EQ(I().FirstRecord(&pipeline), static_cast<KstHResult>(0x80098010u));
    storage.ClearFailures();
    // Succeeds because the last ByContent left a result set.
    EXPECT_EQ(I().FirstRecord(&pipeline), S_OK);

    storage.RemoveMember(StorageMember::GetCurrentRecord);
    EXPECT_EQ(I().GetCurrentRecord, nullptr);
    EXPECT_NE(I().NextRecord, nullptr);

    const auto& calls = storage.Calls();
    // Three ByContent calls and three FirstRecord calls. RemoveMember and the slot checks are not
    // logged.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[1].member, StorageMember::QueryByContent);
    EXPECT_EQ(calls[1].result, E_FAIL);
    EXPECT_EQ(calls[1].subFactor, WINBIO_SUBTYPE_ANY);
    EXPECT_EQ(calls[1].indexVector, (std::vector<std::uint32_t>{1, 0}));
    EXPECT_EQ(storage.CallCount(StorageMember::FirstRecord), 3u);
}

// Records a storage could hand out broken come out as seeded; the rest of the record is whole.
TEST_F(StorageStandInTest, SeededRecordsCanLackTheirIdentityOrBlobOrClaimAnotherSize) {
    StoredRecord& first = storage.Seed(Record(1, 1, 1, 0x11));
    StoredRecord& second = storage.Seed(Record(2, 1, 1, 0x22));
    StoredRecord& third = storage.Seed(Record(3, 1, 1, 0x33));
    first.nullIdentity = true;
    second.nullBlob = true;
    // The blob is null but a size is still reported, while the payload stays whole.
    second.claimedBlobSize = 6294;
    // Reports 7 although the handed-out block is 20 bytes.
    third.claimedBlobSize = std::size_t{7};
    ASSERT_EQ(ByContent(1), S_OK);
    WINBIO_STORAGE_RECORD r{};
    ASSERT_EQ(Current(r), S_OK);
    EXPECT_EQ(r.Identity, nullptr);
    ASSERT_NE(r.TemplateBlob, nullptr);
    EXPECT_EQ(r.TemplateBlobSize, 20u);
    EXPECT_EQ(r.SubFactor, 1);
    ASSERT_EQ(I().NextRecord(&pipeline), S_OK);
    ASSERT_EQ(Current(r), S_OK);
    ASSERT_NE(r.Identity, nullptr);
    EXPECT_EQ(r.Identity->Value.TemplateGuid.Data1, 2u);
    EXPECT_EQ(r.TemplateBlob, nullptr);
    EXPECT_EQ(r.TemplateBlobSize, 6294u);
    EXPECT_EQ(r.PayloadBlobSize, 2u);
    ASSERT_EQ(I().NextRecord(&pipeline), S_OK);
    ASSERT_EQ(Current(r), S_OK);
    EXPECT_EQ(r.TemplateBlob[0], 0x33);
    EXPECT_EQ(r.TemplateBlobSize, 7u);
    // The log keeps the record as it was handed out.
    EXPECT_EQ(storage.Calls().back().record.TemplateBlob, r.TemplateBlob);
    EXPECT_EQ(storage.Calls().back().record.PayloadBlob, r.PayloadBlob);
}

TEST_F(StorageStandInTest, AddedRecordsKeepThePointersGivenAndCopiesOfTheirBytes) {
    WINBIO_IDENTITY id = Guid(7);
    std::uint32_t index[2] = {2, 0};
    std::uint8_t blob[3] = {1, 2, 3};
    std::uint8_t payload[1] = {9};
    WINBIO_STORAGE_RECORD r{&id, 4, index, 2, blob, 3, payload, 1};
    ASSERT_EQ(I().AddRecord(&pipeline, &r), S_OK);
    // The count is already 1, so n = 1 fails the next call, and a refused call adds nothing.
    storage.Fail(StorageMember::AddRecord, E_FAIL, 1);
    EXPECT_EQ(I().AddRecord(&pipeline, &r), E_FAIL);
    blob[0] = 0x55;

    ASSERT_EQ(storage.Added().size(), 1u) << "a refused record is not added";
    const wbfhost::AddedRecord& a = storage.Added()[0];
    EXPECT_EQ(a.given.TemplateBlob, blob);
    EXPECT_EQ(a.given.TemplateBlobSize, 3u);
    EXPECT_EQ(a.given.PayloadBlob, payload);
    EXPECT_EQ(a.given.IndexElementCount, 2u);
    EXPECT_EQ(a.copy.templateBlob, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(a.copy.indexVector, (std::vector<std::uint32_t>{2, 0}));
    EXPECT_EQ(a.copy.subFactor, 4);
    EXPECT_EQ(storage.CalledMembers(),
              (std::vector<StorageMember>{StorageMember::AddRecord, StorageMember::AddRecord}));
    ASSERT_NE(storage.LastCall(StorageMember::AddRecord), nullptr);
    EXPECT_EQ(storage.LastCall(StorageMember::AddRecord)->result, E_FAIL);
    EXPECT_EQ(storage.LastCall(StorageMember::NextRecord), nullptr);

    storage.ClearCalls();
    EXPECT_TRUE(storage.Calls().empty());
    EXPECT_TRUE(storage.Added().empty());
    // ClearCalls empties the log and the added list but keeps the stored record.
    EXPECT_EQ(storage.Records().size(), 1u);
}

TEST_F(StorageStandInTest, RecordsClearedAndMembersRestored) {
    storage.Seed(Record(1, 1, 1, 0x11));
    ASSERT_EQ(ByContent(1), S_OK);
    storage.ClearRecords();
    EXPECT_TRUE(storage.Records().empty());
    WINBIO_STORAGE_RECORD r{};
    // ClearRecords dropped the result set, so the walk has nothing to return.
    EXPECT_EQ(Current(r), WINBIO_E_DATABASE_NO_RESULTS) << "the result set went with the records";
    EXPECT_EQ(ByContent(1), WINBIO_E_DATABASE_NO_RESULTS);

    storage.RemoveMember(StorageMember::GetCurrentRecord);
    storage.RemoveMember(StorageMember::AddRecord);
    storage.RestoreMembers();
    // RestoreMembers puts every cleared slot back to this storage's own static members.
    EXPECT_EQ(I().GetCurrentRecord, &StorageStandIn::GetCurrentRecord);
    EXPECT_EQ(I().AddRecord, &StorageStandIn::AddRecord);
}

}  // namespace
}  // namespace wbfhost
