// What the matching and enrollment tests of the shipped DLL share: identities, stored blobs
// built by hand, vein templates made by the vein SDK itself (so a stored template does not
// depend on the members under test), records whose blob the storage stand-in could not hand
// out (one that ends right before a no-access page), the lights
// the driver was asked for, and the members' out-parameters gathered per call.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "engine_adapter/tests/haskeld_test_bir.h"
#include "engine_adapter/tests/haskeld_test_host.h"
#include "engine_adapter/tests/stored_blob_cases.h"
#include "platform/wbf/service_host/import_patch.h"

namespace haskeld::test {

inline constexpr int kVeinWidth = 200;
inline constexpr int kVeinHeight = 400;
inline constexpr std::size_t kVeinTemplateBytes = 6282;
inline constexpr int kFingerWidth = 320;
inline constexpr int kFingerHeight = 480;

// The indicator pattern as the driver receives it: {failure level, success level}.
using LightPattern = std::array<std::uint8_t, 2>;
inline constexpr LightPattern kSuccessLights{0, 100};
inline constexpr LightPattern kFailureLights{100, 0};

inline WINBIO_IDENTITY GuidIdentity(std::uint32_t n) {
    WINBIO_IDENTITY id{};
    id.Type = WINBIO_ID_TYPE_GUID;
    id.Value.TemplateGuid = {
        0x5E1A0000u + n, 0x1234, 0x4ABC, {0x81, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, static_cast<std::uint8_t>(n)}};
    return id;
}

inline WINBIO_IDENTITY SidIdentity(std::uint8_t n) {
    WINBIO_IDENTITY id{};
    id.Type = WINBIO_ID_TYPE_SID;
    const std::uint8_t sid[] = {1, 5, 0, 0, 0, 0, 0, 5, 21, 0, 0, 0, n, 0, 0, 0};
    id.Value.AccountSid.Size = sizeof sid;
    std::memcpy(id.Value.AccountSid.Data, sid, sizeof sid);
    return id;
}

// A stored blob: "OIBK", version, reserved, kind, then the engine template.
inline std::vector<std::uint8_t> StoredBlob(std::uint32_t kind, const std::vector<std::uint8_t>& engineTemplate,
                                            std::uint16_t version = 1, std::uint16_t reserved = 0) {
    return stored_blobs::HeaderedBlob(kind, engineTemplate, version, reserved);
}

inline wbfhost::StoredRecord RecordOf(const WINBIO_IDENTITY& identity, std::uint8_t subFactor, std::uint32_t kind,
                                      std::vector<std::uint8_t> blob, std::vector<std::uint8_t> payload = {}) {
    wbfhost::StoredRecord r;
    r.identity = identity;
    r.subFactor = subFactor;
    r.indexVector = {kind, 0};
    r.templateBlob = std::move(blob);
    r.payload = std::move(payload);
    return r;
}

// Bytes that end exactly where a no-access page begins: a read past them faults.
class GuardedBytes {
public:
    explicit GuardedBytes(const std::vector<std::uint8_t>& bytes) : size_(bytes.size()) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        const std::size_t page = info.dwPageSize;
        const std::size_t dataPages = (size_ + page - 1) / page + 1;
        base_ = static_cast<std::uint8_t*>(
            VirtualAlloc(nullptr, (dataPages + 1) * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        if (base_ == nullptr || !VirtualProtect(base_ + dataPages * page, page, PAGE_NOACCESS, &old)) {
            ADD_FAILURE() << "no guarded block: error " << GetLastError();
            return;
        }
        data_ = base_ + dataPages * page - size_;
        if (size_) std::memcpy(data_, bytes.data(), size_);
    }
    ~GuardedBytes() {
        if (base_) VirtualFree(base_, 0, MEM_RELEASE);
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    std::uint8_t* base_ = nullptr;
    std::uint8_t* data_ = nullptr;
    std::size_t size_;
};

// Records whose blob the stand-in cannot hand out. The stand-in keeps a placeholder record (its
// blob a tag) so that queries, counts and walks stay its own; GetCurrentRecord then hands out
// the blob the tag names instead. A missing identity is the stand-in's own.
class RecordOverrides {
public:
    struct Override {
        std::uint8_t* blob;
        std::size_t blobSize;
        bool nullIdentity = false;
    };

    explicit RecordOverrides(wbfhost::StorageStandIn& storage) : storage_(storage) {
        Active() = this;
        storage_.Interface()->GetCurrentRecord = &Hook;
    }
    ~RecordOverrides() {
        storage_.Interface()->GetCurrentRecord = &wbfhost::StorageStandIn::GetCurrentRecord;
        Active() = nullptr;
    }
    RecordOverrides(const RecordOverrides&) = delete;
    RecordOverrides& operator=(const RecordOverrides&) = delete;

    // Seeds a placeholder under {kind, 0} whose current record will be `o`.
    void Seed(const WINBIO_IDENTITY& identity, std::uint8_t subFactor, std::uint32_t kind, Override o) {
        const std::uint32_t tag = static_cast<std::uint32_t>(overrides_.size());
        std::vector<std::uint8_t> blob(8);
        std::memcpy(blob.data(), "TAG!", 4);
        std::memcpy(blob.data() + 4, &tag, 4);
        overrides_.push_back(o);
        storage_.Seed(RecordOf(identity, subFactor, kind, std::move(blob))).nullIdentity = o.nullIdentity;
    }

private:
    static RecordOverrides*& Active() {
        static RecordOverrides* active = nullptr;
        return active;
    }

    static KstHResult KST_WINBIO_CALL Hook(WINBIO_PIPELINE* p, WINBIO_STORAGE_RECORD* out) {
        const KstHResult hr = wbfhost::StorageStandIn::GetCurrentRecord(p, out);
        RecordOverrides* self = Active();
        if (hr != S_OK || self == nullptr || out->TemplateBlobSize != 8 ||
            std::memcmp(out->TemplateBlob, "TAG!", 4) != 0)
            return hr;
        std::uint32_t tag = 0;
        std::memcpy(&tag, out->TemplateBlob + 4, 4);
        if (tag >= self->overrides_.size()) return hr;
        const Override& o = self->overrides_[tag];
        out->TemplateBlob = o.blob;
        out->TemplateBlobSize = o.blobSize;
        return hr;
    }

    wbfhost::StorageStandIn& storage_;
    std::vector<Override> overrides_;
};

// ---- vein images and templates -----------------------------------------------------------

// A finger-like vein image of its own texture per seed: a bright band with dark, winding
// lines in it, black on both sides.
inline std::vector<std::uint8_t> VeinImage(std::uint32_t seed) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(kVeinWidth) * kVeinHeight, 0);
    std::uint32_t state = seed * 2654435761u + 12345u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    std::vector<int> veins;
    for (int i = 0; i < 6; ++i) veins.push_back(static_cast<int>(next() % 400));
    for (int y = 0; y < kVeinHeight; ++y) {
        for (int x = 30; x < 170; ++x) {
            int v = 150 + static_cast<int>(next() % 20);
            for (std::size_t i = 0; i < veins.size(); ++i) {
                const int phase = veins[i];
                const int centre = 40 + static_cast<int>((phase + y * (1 + i % 3) + (i * 37)) % 120);
                if (std::abs(x - centre) < 4) v -= 60;
            }
            image[static_cast<std::size_t>(y) * kVeinWidth + x] = static_cast<std::uint8_t>(v < 0 ? 0 : v);
        }
    }
    return image;
}

// Over-exposed: its template holds no finger, so it matches nothing.
inline std::vector<std::uint8_t> SaturatedVeinImage() {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(kVeinWidth) * kVeinHeight, 255);
}

// The vein SDK's template of an image, made through its own export as the vein engine makes it.
inline std::vector<std::uint8_t> VeinTemplateOf(const std::vector<std::uint8_t>& image) {
    using CreateFn = int(__cdecl*)(const std::uint8_t*, int, int, std::uint8_t*);
    HMODULE solmirra = GetModuleHandleW(L"Solmirra.dll");
    auto create =
        solmirra ? reinterpret_cast<CreateFn>(reinterpret_cast<void*>(GetProcAddress(solmirra, MAKEINTRESOURCEA(100))))
                 : nullptr;
    std::vector<std::uint8_t> out(kVeinTemplateBytes, 0);
    if (create == nullptr || create(image.data(), kVeinHeight, kVeinWidth, out.data()) != 0) {
        ADD_FAILURE() << "the vein SDK made no template";
        out.clear();
    }
    return out;
}

// While it lives, every heap allocation of the vein SDK fails, so that its template export
// answers an error: the only way the vein engine reports extraction result 2.
class VeinSdkOutOfMemory {
public:
    VeinSdkOutOfMemory() {
        HMODULE solmirra = GetModuleHandleW(L"Solmirra.dll");
        for (const char* name : {"malloc", "calloc", "realloc", "_aligned_malloc"}) {
            void* fn = name[0] == 'r'   ? reinterpret_cast<void*>(&NoRealloc)
                       : name[0] == 'c' ? reinterpret_cast<void*>(&NoCalloc)
                       : name[0] == '_' ? reinterpret_cast<void*>(&NoAlignedMalloc)
                                        : reinterpret_cast<void*>(&NoMalloc);
            replaced_.Replace(solmirra, "", name, fn);
        }
        EXPECT_FALSE(replaced_.Replaced().empty()) << "the vein SDK imports no allocator";
    }

private:
    static void* __cdecl NoMalloc(std::size_t) { return nullptr; }
    static void* __cdecl NoCalloc(std::size_t, std::size_t) { return nullptr; }
    static void* __cdecl NoRealloc(void*, std::size_t) { return nullptr; }
    static void* __cdecl NoAlignedMalloc(std::size_t, std::size_t) { return nullptr; }
    wbfhost::ImportReplacements replaced_;
};

inline std::vector<std::uint8_t> VeinSample(const std::vector<std::uint8_t>& image) {
    return BuildImageBir(image, kVeinWidth, kVeinHeight);
}

// ---- the members' calls ------------------------------------------------------------------

struct VerifyOut {
    KstHResult hr;
    std::uint8_t match;
    std::uint8_t* payload;
    std::size_t payloadSize;
    std::uint8_t* hash;
    std::size_t hashSize;
    std::uint32_t reject;
};

struct IdentifyOut {
    KstHResult hr;
    WINBIO_IDENTITY identity;
    std::uint8_t subFactor;
    std::uint8_t* payload;
    std::size_t payloadSize;
    std::uint8_t* hash;
    std::size_t hashSize;
    std::uint32_t reject;
};

// Out-parameters start as garbage, so that a member that must write one is seen to.
inline std::uint8_t* Garbage() { return reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(0xBAD0)); }

class MemberTest : public HaskeldTest {
protected:
    KstHResult Accept(WINBIO_PIPELINE* unit, const std::vector<std::uint8_t>& sample,
                      std::uint8_t purpose = kPurposeVerify) {
        std::uint32_t reject = 0;
        return table_->AcceptSampleData(unit, reinterpret_cast<WINBIO_BIR*>(const_cast<std::uint8_t*>(sample.data())),
                                        sample.size(), purpose, &reject);
    }

    // The patterns the driver was asked to show since the last ClearLights.
    std::vector<LightPattern> Lights() const {
        std::vector<LightPattern> out;
        for (const wbfhost::DriverCall& c : os_->DriverCallsOf(wbfhost::kIoctlSetIndicators))
            out.push_back(c.input.size() == 2 ? LightPattern{c.input[0], c.input[1]} : LightPattern{0xEE, 0xEE});
        return out;
    }
    void ClearLights() { os_->ClearDriverCalls(); }

    VerifyOut Verify(WINBIO_PIPELINE* unit, WINBIO_IDENTITY identity, std::uint8_t subFactor) {
        VerifyOut o{E_UNEXPECTED, 0x77, Garbage(), 0x77, Garbage(), 0x77, 0x77};
        o.hr = table_->VerifyFeatureSet(unit, &identity, subFactor, &o.match, &o.payload, &o.payloadSize, &o.hash,
                                        &o.hashSize, &o.reject);
        return o;
    }

    IdentifyOut Identify(WINBIO_PIPELINE* unit) {
        IdentifyOut o{E_UNEXPECTED, {}, 0x77, Garbage(), 0x77, Garbage(), 0x77, 0x77};
        o.identity.Type = 0x77;
        o.hr = table_->IdentifyFeatureSet(unit, &o.identity, &o.subFactor, &o.payload, &o.payloadSize, &o.hash,
                                          &o.hashSize, &o.reject);
        return o;
    }

    KstHResult Update(WINBIO_PIPELINE* unit, std::uint32_t* reject = nullptr) {
        std::uint32_t local = 0x77;
        return table_->UpdateEnrollment(unit, reject ? reject : &local);
    }

    KstHResult Status(WINBIO_PIPELINE* unit) {
        std::uint32_t reject = 0x77;
        const KstHResult hr = table_->GetEnrollmentStatus(unit, &reject);
        EXPECT_EQ(reject, 0x77u) << "the status never writes a reject detail";
        return hr;
    }

    KstHResult Commit(WINBIO_PIPELINE* unit, WINBIO_IDENTITY identity, std::uint8_t subFactor,
                      std::vector<std::uint8_t> payload = {}) {
        return table_->CommitEnrollment(unit, &identity, subFactor, payload.empty() ? nullptr : payload.data(),
                                        payload.size());
    }

    struct DuplicateOut {
        KstHResult hr;
        std::uint8_t duplicate;
        WINBIO_IDENTITY identity;
        std::uint8_t subFactor;
    };
    DuplicateOut CheckDuplicate(WINBIO_PIPELINE* unit) {
        DuplicateOut o{E_UNEXPECTED, 0x77, {}, 0x77};
        o.identity.Type = 0x77;
        o.hr = table_->CheckForDuplicate(unit, &o.identity, &o.subFactor, &o.duplicate);
        return o;
    }

    // The unit without a storage interface, or `member` taken out of it (`injected` S_OK), or
    // `member` answering `injected`.
    void BreakStorage(wbfhost::UnitPipeline& unit, bool noInterface, wbfhost::StorageMember member,
                      KstHResult injected) {
        if (noInterface)
            unit.pipeline.StorageInterface = nullptr;
        else if (injected == S_OK)
            storage_.RemoveMember(member);
        else
            storage_.Fail(member, injected);
    }

    // One sample per update, each accepted first; the results of the updates.
    std::vector<KstHResult> EnrollSamples(WINBIO_PIPELINE* unit,
                                          const std::vector<std::vector<std::uint8_t>>& samples) {
        std::vector<KstHResult> results;
        EXPECT_EQ(table_->CreateEnrollment(unit), S_OK);
        for (const auto& s : samples) {
            EXPECT_EQ(Accept(unit, s, kPurposeEnroll), S_OK);
            results.push_back(Update(unit));
        }
        return results;
    }
};

inline bool SameIdentity(const WINBIO_IDENTITY& a, const WINBIO_IDENTITY& b) { return wbfhost::SameIdentity(a, b); }

}  // namespace haskeld::test
