// What the bootstrapper needs of the Windows Installer (msi.dll), shaped like the calls it
// stands for, so that the product object, its exception and the flows are portable and tested
// natively against a fake. Results are Windows error codes (0 success); sizes are in
// characters (strings) or bytes (streams), in on entry and out on return, as msi.dll has them.
#pragma once

#include <cstdint>
#include <string>

namespace perivox {

using MsiHandle = std::uint32_t;  // 0: none

// The Win32 values, spelled out so the core needs no <windows.h> (checked against it in the
// Win32 seam).
inline constexpr std::uint32_t kErrorSuccess = 0;
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrorOutOfMemory = 14;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorMoreData = 234;
inline constexpr std::uint32_t kErrorNoMoreItems = 259;
inline constexpr std::uint32_t kErrorInstallUserExit = 1602;
inline constexpr std::uint32_t kErrorInstallFailure = 1603;
inline constexpr std::uint32_t kErrorUnknownProduct = 1605;
inline constexpr std::uint32_t kErrorFunctionNotCalled = 1626;

inline constexpr int kInstallStateUnknown = -1;
inline constexpr int kInstallStateAbsent = 2;
inline constexpr int kInstallStateLocal = 3;
inline constexpr int kInstallStateDefault = 5;

inline constexpr int kCostTreeSelfOnly = 0;

inline constexpr int kConditionFalse = 0;
inline constexpr int kConditionTrue = 1;
inline constexpr int kConditionNone = 2;

class MsiApi {
public:
    virtual ~MsiApi() = default;

    virtual std::uint32_t GetProperty(MsiHandle install, const wchar_t* name, wchar_t* buffer, std::uint32_t* size) = 0;
    virtual std::uint32_t SetProperty(MsiHandle install, const wchar_t* name, const wchar_t* value) = 0;
    virtual std::uint32_t GetTargetPath(MsiHandle install, const wchar_t* folder, wchar_t* buffer,
                                        std::uint32_t* size) = 0;
    virtual std::uint32_t SetTargetPath(MsiHandle install, const wchar_t* folder, const wchar_t* path) = 0;
    virtual std::uint32_t GetProductInfo(const wchar_t* product, const wchar_t* attribute, wchar_t* buffer,
                                         std::uint32_t* size) = 0;
    // MsiQueryProductStateW: an installer state (-1 unknown, 5 installed, ...).
    virtual int QueryProductState(const wchar_t* product) = 0;

    // MsiGetActiveDatabase: 0 when there is none.
    virtual MsiHandle GetActiveDatabase(MsiHandle install) = 0;
    virtual std::uint32_t DatabaseOpenView(MsiHandle database, const wchar_t* query, MsiHandle* view) = 0;
    virtual std::uint32_t ViewExecute(MsiHandle view, MsiHandle record) = 0;
    virtual std::uint32_t ViewFetch(MsiHandle view, MsiHandle* record) = 0;
    virtual std::uint32_t RecordGetString(MsiHandle record, unsigned field, wchar_t* buffer, std::uint32_t* size) = 0;
    virtual int RecordGetInteger(MsiHandle record, unsigned field) = 0;
    virtual std::uint32_t RecordDataSize(MsiHandle record, unsigned field) = 0;
    virtual std::uint32_t RecordReadStream(MsiHandle record, unsigned field, char* buffer, std::uint32_t* size) = 0;
    virtual std::uint32_t FormatRecord(MsiHandle install, MsiHandle record, wchar_t* buffer, std::uint32_t* size) = 0;
    // MsiGetLastErrorRecord: 0 when there is none.
    virtual MsiHandle GetLastErrorRecord() = 0;
    virtual std::uint32_t CloseHandle(MsiHandle handle) = 0;

    virtual std::uint32_t GetFeatureState(MsiHandle install, const wchar_t* feature, int* installed, int* action) = 0;
    virtual std::uint32_t SetFeatureState(MsiHandle install, const wchar_t* feature, int state) = 0;
    virtual std::uint32_t GetFeatureCost(MsiHandle install, const wchar_t* feature, int tree, int state, int* cost) = 0;
    // MsiEvaluateConditionW: 0 false, 1 true, 2 none, 3 error.
    virtual int EvaluateCondition(MsiHandle install, const wchar_t* condition) = 0;
    virtual std::uint32_t DoAction(MsiHandle install, const wchar_t* action) = 0;
    // Aborts the process under Wine: reached only from the custom dialog's check.
    virtual std::uint32_t VerifyDiskSpace(MsiHandle install) = 0;

    // The thread's last system error (GetLastError).
    virtual std::uint32_t LastSystemError() = 0;
    // The system's text of an error code with its line end (FormatMessageW); empty when it has none.
    virtual std::wstring SystemMessage(std::uint32_t code) = 0;
};

// The installer library of the process: the real one in the program, a fake in native tests.
MsiApi& Msi();
// The same, or null before one was chosen.
MsiApi* CurrentMsi();
// Makes `api` the installer library until the next call; null leaves none.
void SetMsi(MsiApi* api);

// Holds `api` as the installer library for a scope.
class ScopedMsi {
public:
    explicit ScopedMsi(MsiApi& api);
    ~ScopedMsi();
    ScopedMsi(const ScopedMsi&) = delete;
    ScopedMsi& operator=(const ScopedMsi&) = delete;

private:
    MsiApi* previous_;
};

// The installer's record, view and database handles closed when the holder goes.
class MsiHandleHolder {
public:
    MsiHandleHolder() = default;
    explicit MsiHandleHolder(MsiHandle h) : handle_(h) {}
    ~MsiHandleHolder() { reset(); }
    MsiHandleHolder(const MsiHandleHolder&) = delete;
    MsiHandleHolder& operator=(const MsiHandleHolder&) = delete;

    MsiHandle get() const { return handle_; }
    MsiHandle* out() {
        reset();
        return &handle_;
    }
    void reset(MsiHandle h = 0);

private:
    MsiHandle handle_ = 0;
};

}  // namespace perivox
