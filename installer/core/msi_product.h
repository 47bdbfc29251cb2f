// The program's view of the one opened installer package: its properties, features with costs,
// free space, the two target folders and feature states, the package's user-interface
// sequence and the product's installation state. Installer failures raise CMsiException.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "installer/core/msi_api.h"

namespace perivox {

class CMsiProduct;

class CFeatureItem {
public:
    std::wstring m_strFeature;
    std::wstring m_strTitle;
    std::wstring m_strDescription;
    std::int32_t m_nInstalled = 0;  // 1 absent, 2 local, 0 any other state
    std::int32_t m_nAction = 0;     // the same mapping
    std::int64_t m_nCost = 0;       // bytes
    std::int32_t m_nAttributes = 0;
    CMsiProduct* m_pOwner = nullptr;
};

// Feature attribute: the user may not deselect the feature.
inline constexpr std::int32_t kFeatureUiDisallowAbsent = 0x10;

// An installer state as the feature items keep it: 1 absent, 2 local, 0 any other.
std::int32_t MapInstallState(int state);
// The decimal text of a property as a signed 64-bit number: leading blanks and one sign,
// digits up to the first other character, nothing usable gives 0, too large saturates.
std::int64_t ParseDecimal64(const std::wstring& text);
// Units of 512 bytes in bytes, saturated instead of wrapped.
std::int64_t UnitsToBytes(std::int64_t units);
// Whether the package's own user interface sequence runs `action` (by name only): its dialogs,
// which the program's pages replace, and "ExecuteAction", which the start-up runs, are left out.
bool IsReplacedUiAction(const std::wstring& action);

class CMsiProduct {
public:
    explicit CMsiProduct(MsiHandle install);
    ~CMsiProduct();
    CMsiProduct(const CMsiProduct&) = delete;
    CMsiProduct& operator=(const CMsiProduct&) = delete;

    std::wstring GetProductName();
    void RunUiSequence();
    void Load();
    int QueryProductState();
    std::vector<CFeatureItem*> GetFeatures() const;
    void ReadDiskSpace();
    // Empty paths are refused (std::invalid_argument) before anything is set.
    bool SetInstallFolder(const std::wstring& folder);
    bool SetStartMenuFolder(const std::wstring& folder);
    bool SelectFeature(CFeatureItem* item);
    bool DeselectFeature(CFeatureItem* item);
    std::wstring GetOldStartupPath() const;
    void ApplyOldPaths();
    // Whether the package's "ScheduleReboot" action would run (the last row decides).
    bool HasScheduledReboot();

    std::wstring m_strProductName;
    std::wstring m_strInstallFolder;
    std::wstring m_strStartMenuFolder;
    std::wstring m_strProductVersion;
    bool m_bDesktopShortcut = false;
    bool m_bDesktopShortcutOffered = false;
    bool m_bHasStartMenuFolder = false;
    std::vector<std::unique_ptr<CFeatureItem>> m_features;
    std::int64_t m_nSpaceRequired = 0;
    std::int64_t m_nSpaceAvailable = 0;
    std::int64_t m_nSpaceRemaining = 0;
    MsiHandle m_hInstall;
    std::unique_ptr<char[]> m_pLicenseText;
    std::uint32_t m_nLicenseTextSize = 0;
    std::wstring m_strOldVersion;
    bool m_bOlderFound = false;
    bool m_bSimpleInstall = false;
    bool m_bSkipLicenseAgreement = false;
    std::wstring m_strSpecialProductName;

private:
    // A property or an empty text when it cannot be read.
    std::wstring OptionalProperty(const wchar_t* name) const;
    std::wstring RequiredProperty(const wchar_t* name) const;
    void ReadFeatures(MsiHandle database);
    void ReadLicense(MsiHandle database);
    bool SetFeature(CFeatureItem* item, int state);
    // True: run the condition's action; raises 87 when the installer cannot evaluate it.
    bool ConditionHolds(const std::wstring& condition) const;
    MsiHandle ActiveDatabase() const;
};

}  // namespace perivox
