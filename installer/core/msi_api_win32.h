// The installer seam on the real msi.dll.
#pragma once

#include "installer/core/msi_api.h"

namespace perivox {

// The production MsiApi: it holds no state and each override is a thin forward, so one instance
// can serve the whole process through SetMsi or ScopedMsi.
class WindowsMsiApi : public MsiApi {
public:
    // Size is in characters on entry and on return; on kErrorMoreData it carries the length the
    // installer reported.
    std::uint32_t GetProperty(MsiHandle install, const wchar_t* name, wchar_t* buffer, std::uint32_t* size) override;
    std::uint32_t SetProperty(MsiHandle install, const wchar_t* name, const wchar_t* value) override;
    std::uint32_t GetTargetPath(MsiHandle install, const wchar_t* folder, wchar_t* buffer,
                                std::uint32_t* size) override;
    std::uint32_t SetTargetPath(MsiHandle install, const wchar_t* folder, const wchar_t* path) override;
    std::uint32_t GetProductInfo(const wchar_t* product, const wchar_t* attribute, wchar_t* buffer,
                                 std::uint32_t* size) override;
    int QueryProductState(const wchar_t* product) override;
    MsiHandle GetActiveDatabase(MsiHandle install) override;
    // Writes the new view handle through `view`; the product object passes MsiHandleHolder::out()
    // here, so the view closes with its holder.
    std::uint32_t DatabaseOpenView(MsiHandle database, const wchar_t* query, MsiHandle* view) override;
    std::uint32_t ViewExecute(MsiHandle view, MsiHandle record) override;
    // Returns kErrorNoMoreItems after the last row, which is how the product object's loops end.
    std::uint32_t ViewFetch(MsiHandle view, MsiHandle* record) override;
    std::uint32_t RecordGetString(MsiHandle record, unsigned field, wchar_t* buffer, std::uint32_t* size) override;
    int RecordGetInteger(MsiHandle record, unsigned field) override;
    std::uint32_t RecordDataSize(MsiHandle record, unsigned field) override;
    std::uint32_t RecordReadStream(MsiHandle record, unsigned field, char* buffer, std::uint32_t* size) override;
    std::uint32_t FormatRecord(MsiHandle install, MsiHandle record, wchar_t* buffer, std::uint32_t* size) override;
    // The returned record belongs to the caller; CMsiException closes it after formatting its
    // text.
    MsiHandle GetLastErrorRecord() override;
    std::uint32_t CloseHandle(MsiHandle handle) override;
    std::uint32_t GetFeatureState(MsiHandle install, const wchar_t* feature, int* installed, int* action) override;
    std::uint32_t SetFeatureState(MsiHandle install, const wchar_t* feature, int state) override;
    std::uint32_t GetFeatureCost(MsiHandle install, const wchar_t* feature, int tree, int state, int* cost) override;
    int EvaluateCondition(MsiHandle install, const wchar_t* condition) override;
    std::uint32_t DoAction(MsiHandle install, const wchar_t* action) override;
    std::uint32_t VerifyDiskSpace(MsiHandle install) override;
    // The product object calls this right after GetActiveDatabase returns 0, before any other
    // call.
    std::uint32_t LastSystemError() override;
    // The text keeps the line end FormatMessageW gives it.
    std::wstring SystemMessage(std::uint32_t code) override;
};

}  // namespace perivox
