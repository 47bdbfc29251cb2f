/*
 * Reads and drives one installer session through the Msi() seam. Load gathers properties, the two
 * target folders, the Feature table with each feature's state and cost, the License binary stream
 * and the volume space figures; the setters push the user's choices back and read the space again.
 * Each installer result goes through Check, which turns any nonzero code into CMsiException, and
 * views and records sit in MsiHandleHolder so they close on every path, throws included.
 * RunUiSequence replays the package's InstallUISequence without its dialogs, then runs
 * InstallValidate. Space and costs arrive in 512-byte units and UnitsToBytes turns them into bytes
 * with saturation.
 */
#include "installer/core/msi_product.h"

#include <cwctype>
#include <limits>
#include <new>
#include <stdexcept>

#include "installer/core/msi_exception.h"
#include "installer/core/msi_strings.h"

namespace perivox {

namespace {

constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();

// Passing the install handle lets the exception format the installer's error record against this
// session's properties.
void Check(std::uint32_t rc, MsiHandle install) {
    if (rc != kErrorSuccess) throw CMsiException(rc, install);
}

}  // namespace

std::int32_t MapInstallState(int state) {
    // Example: INSTALLSTATE_LOCAL (3) maps to 2 and INSTALLSTATE_ABSENT (2) to 1, while unknown
    // (-1) and default (5) both map to 0.
    if (state == kInstallStateAbsent) return 1;
    if (state == kInstallStateLocal) return 2;
    return 0;
}

std::int64_t ParseDecimal64(const std::wstring& text) {
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
    bool negative = false;
    // Only one sign is read: for "--5" the second '-' is not a digit, so the result is 0.
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
    // Accumulated towards the sign's side so that the most negative value fits too.
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        const int digit = text[i] - L'0';
        if (!negative) {
            // The check comes before the multiply: with value 922337203685477580, digit 7 still
            // fits and gives kMax64, but digit 8 exceeds (kMax64 - 8) / 10 and saturates.
            if (value > (kMax64 - digit) / 10) return kMax64;
            value = value * 10 + digit;
        } else {
            // The division truncates towards zero: with value -922337203685477580, digit 8 is
            // allowed and reaches exactly kMin64, while digit 9 saturates; accumulating a positive
            // value could not reach kMin64.
            if (value < (kMin64 + digit) / 10) return kMin64;
            value = value * 10 - digit;
        }
    }
    return value;
}

std::int64_t UnitsToBytes(std::int64_t units) {
    // For example, 3 units give 1536 bytes; anything beyond kMax64 / 512 returns kMax64 instead of
    // wrapping.
    if (units > kMax64 / 512) return kMax64;
    if (units < kMin64 / 512) return kMin64;
    return units * 512;
}

bool IsReplacedUiAction(const std::wstring& action) {
    if (action == L"ExecuteAction") return true;
    // The first "Dlg" must be the last three characters: "WelcomeDlg" (found at 7, size 10) is
    // replaced, while "DlgHelper" is not.
    const std::size_t at = action.find(L"Dlg");
    return at != std::wstring::npos && at + 3 == action.size();
}

CMsiProduct::CMsiProduct(MsiHandle install) : m_hInstall(install) {}

CMsiProduct::~CMsiProduct() = default;

std::wstring CMsiProduct::OptionalProperty(const wchar_t* name) const {
    std::wstring value;
    // Any nonzero result reads as empty text, so callers test for presence with empty().
    if (GetPropertyString(m_hInstall, name, value) != kErrorSuccess) value.clear();
    return value;
}

std::wstring CMsiProduct::RequiredProperty(const wchar_t* name) const {
    std::wstring value;
    Check(GetPropertyString(m_hInstall, name, value), m_hInstall);
    return value;
}

std::wstring CMsiProduct::GetProductName() {
    // The name is cached once read, but an empty name is read again on every call.
    if (m_strProductName.empty()) m_strProductName = RequiredProperty(L"ProductName");
    return m_strProductName;
}

int CMsiProduct::QueryProductState() {
    const std::wstring code = RequiredProperty(L"ProductCode");
    // The package's ProductCode is queried; RunUiSequence relies on unknown (-1) for a product the
    // installer does not know.
    return Msi().QueryProductState(code.c_str());
}

std::vector<CFeatureItem*> CMsiProduct::GetFeatures() const {
    std::vector<CFeatureItem*> items;
    // The pointers stay owned by m_features and remain valid for as long as this product object
    // lives.
    items.reserve(m_features.size());
    for (const auto& f : m_features) items.push_back(f.get());
    return items;
}

MsiHandle CMsiProduct::ActiveDatabase() const {
    const MsiHandle database = Msi().GetActiveDatabase(m_hInstall);
    // GetActiveDatabase signals failure only by returning 0, so the code comes from the thread's
    // last system error, read immediately.
    if (!database) throw CMsiException(Msi().LastSystemError(), m_hInstall);
    return database;
}

bool CMsiProduct::ConditionHolds(const std::wstring& condition) const {
    // An empty condition always runs its action and is never sent to the installer.
    if (condition.empty()) return true;
    switch (Msi().EvaluateCondition(m_hInstall, condition.c_str())) {
    case kConditionFalse:
        return false;
    case kConditionTrue:
    case kConditionNone:
        return true;
    default:
        // Any other result, such as 3 (error), throws without the install handle, so the error
        // record is formatted without this session.
        throw CMsiException(kErrorInvalidParameter);
    }
}

void CMsiProduct::RunUiSequence() {
    // The state is read before the database opens, and decides below whether FindRelatedProducts
    // runs.
    const int state = QueryProductState();
    MsiHandleHolder database(ActiveDatabase());
    MsiHandleHolder view, record;
    Check(Msi().DatabaseOpenView(
              database.get(), L"SELECT `Action`, `Sequence`, `Condition` FROM `InstallUISequence` ORDER BY `Sequence`",
              view.out()),
          m_hInstall);
    Check(Msi().ViewExecute(view.get(), 0), m_hInstall);
    for (;;) {
        // out() closes the previous row's record before the fetch, so only one row's record is
        // open at a time.
        const std::uint32_t rc = Msi().ViewFetch(view.get(), record.out());
        if (rc == kErrorNoMoreItems) break;
        // A row the installer cannot deliver ends the sequence as a failure, not as its end.
        Check(rc, m_hInstall);
        std::wstring action, sequence, condition;
        Check(GetRecordString(record.get(), 1, action), m_hInstall);
        // Dialog rows are dropped before their other columns are read.
        if (IsReplacedUiAction(action)) continue;
        Check(GetRecordString(record.get(), 2, sequence), m_hInstall);
        if (!sequence.empty() && sequence[0] == L'-') continue;  // not run in this sequence
        // FindRelatedProducts runs only while the product state is unknown (-1).
        if (action == L"FindRelatedProducts" && state != kInstallStateUnknown) continue;
        Check(GetRecordString(record.get(), 3, condition), m_hInstall);
        if (!ConditionHolds(condition)) continue;
        // 1626: the feature-state migration on a first install has nothing to migrate.
        const std::uint32_t done = Msi().DoAction(m_hInstall, action.c_str());
        if (done != kErrorSuccess && done != kErrorFunctionNotCalled) throw CMsiException(done, m_hInstall);
    }
    record.reset();
    view.reset();
    database.reset();
    const std::uint32_t validated = Msi().DoAction(m_hInstall, L"InstallValidate");
    // Unlike the rows' failures, this one is raised without the install handle.
    if (validated != kErrorSuccess) throw CMsiException(validated);
}

void CMsiProduct::ReadFeatures(MsiHandle database) {
    MsiHandleHolder view, record;
    Check(Msi().DatabaseOpenView(database, L"SELECT `Feature`, `Title`, `Description`, `Attributes` FROM `Feature`",
                                 view.out()),
          m_hInstall);
    Check(Msi().ViewExecute(view.get(), 0), m_hInstall);
    for (;;) {
        const std::uint32_t rc = Msi().ViewFetch(view.get(), record.out());
        if (rc == kErrorNoMoreItems) break;
        Check(rc, m_hInstall);
        // One CFeatureItem is built per Feature row, in the order the view returns them, and is
        // added only after all of its reads succeed.
        auto item = std::make_unique<CFeatureItem>();
        Check(GetRecordString(record.get(), 1, item->m_strFeature), m_hInstall);
        Check(GetRecordString(record.get(), 2, item->m_strTitle), m_hInstall);
        Check(GetRecordString(record.get(), 3, item->m_strDescription), m_hInstall);
        // Attributes is a bit set; kFeatureUiDisallowAbsent (0x10) is one of its bits.
        item->m_nAttributes = Msi().RecordGetInteger(record.get(), 4);
        int installed = 0, action = 0;
        Check(Msi().GetFeatureState(m_hInstall, item->m_strFeature.c_str(), &installed, &action), m_hInstall);
        int cost = 0;
        // The cost is asked for the feature alone, in its planned action state, in 512-byte units.
        Check(Msi().GetFeatureCost(m_hInstall, item->m_strFeature.c_str(), kCostTreeSelfOnly, action, &cost),
              m_hInstall);
        item->m_nInstalled = MapInstallState(installed);
        item->m_nAction = MapInstallState(action);
        item->m_nCost = UnitsToBytes(cost);
        item->m_pOwner = this;
        m_features.push_back(std::move(item));
    }
}

void CMsiProduct::ReadLicense(MsiHandle database) {
    MsiHandleHolder view, record;
    Check(Msi().DatabaseOpenView(database, L"SELECT `Name`, `Data` FROM `Binary` WHERE `Binary`.`Name`='License'",
                                 view.out()),
          m_hInstall);
    Check(Msi().ViewExecute(view.get(), 0), m_hInstall);
    const std::uint32_t fetched = Msi().ViewFetch(view.get(), record.out());
    if (fetched == kErrorNoMoreItems) return;  // no licence text
    Check(fetched, m_hInstall);
    // For the stream column, RecordDataSize gives the stream's length in bytes.
    const std::uint32_t size = Msi().RecordDataSize(record.get(), 2);
    // An empty stream is no licence: a read of it returns nothing, never "less than asked".
    if (size == 0) return;
    // The nothrow new turns an allocation failure into CMsiException 8 instead of std::bad_alloc.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
    if (!buffer) throw CMsiException(kErrorNotEnoughMemory);
    std::uint32_t filled = 0;
    while (filled < size) {
        // n carries the room left in and the bytes read out; it is clamped to that room in case
        // the call reports more, so filled never passes size.
        std::uint32_t n = size - filled;
        Check(Msi().RecordReadStream(record.get(), 2, buffer.get() + filled, &n), m_hInstall);
        if (n > size - filled) n = size - filled;
        filled += n;
        if (n == 0) break;  // the stream ended before its announced size
    }
    m_pLicenseText = std::move(buffer);
    // The size is the byte count actually read, which can fall short of the announced size; no
    // terminator is added.
    m_nLicenseTextSize = filled;
}

void CMsiProduct::Load() {
    // A name already read by GetProductName is reused.
    if (m_strProductName.empty()) m_strProductName = RequiredProperty(L"ProductName");
    // The install folder is required; the start-menu folder below is optional and only sets its
    // flag.
    Check(GetTargetPathString(m_hInstall, L"INSTALLLOCATION", m_strInstallFolder), m_hInstall);
    m_bHasStartMenuFolder =
        GetTargetPathString(m_hInstall, L"PRODUCTSTARTMENUFOLDER", m_strStartMenuFolder) == kErrorSuccess;
    std::wstring shortcut;
    // The choice is offered only for a non-empty INSTALLDESKTOPSHORTCUT; only the value "1" turns
    // it on.
    if (GetPropertyString(m_hInstall, L"INSTALLDESKTOPSHORTCUT", shortcut) == kErrorSuccess && !shortcut.empty()) {
        m_bDesktopShortcutOffered = true;
        m_bDesktopShortcut = shortcut == L"1";
    }
    MsiHandleHolder database(Msi().GetActiveDatabase(m_hInstall));
    // Unlike ActiveDatabase, a 0 database with no system error does not throw here: 0 is passed on
    // to the readers.
    if (!database.get()) {
        const std::uint32_t error = Msi().LastSystemError();
        if (error != kErrorSuccess) throw CMsiException(error, m_hInstall);
    }
    ReadFeatures(database.get());
    ReadLicense(database.get());
    m_strProductVersion = RequiredProperty(L"ProductVersion");
    ReadDiskSpace();
    const std::wstring older = OptionalProperty(L"OLDERFOUND");
    if (!older.empty()) {
        m_bOlderFound = true;
        // The value of OLDERFOUND is used as the product whose installed version is read, and a
        // failed read throws.
        Check(GetProductVersionString(older.c_str(), m_strOldVersion), m_hInstall);
    }
    // These are set by presence alone: any non-empty value, even "0", counts as set.
    m_bSimpleInstall = !OptionalProperty(L"SIMPLEINSTALL").empty();
    m_bSkipLicenseAgreement = !OptionalProperty(L"SKIPLICENSEAGREEDLG").empty();
    m_strSpecialProductName = OptionalProperty(L"SPECIALPRODUCTNAME");
}

void CMsiProduct::ReadDiskSpace() {
    // All three properties are required; for example, "1024" becomes 1024 units, or 524288 bytes.
    const std::int64_t available = ParseDecimal64(RequiredProperty(L"PrimaryVolumeSpaceAvailable"));
    const std::int64_t remaining = ParseDecimal64(RequiredProperty(L"PrimaryVolumeSpaceRemaining"));
    const std::int64_t required = ParseDecimal64(RequiredProperty(L"PrimaryVolumeSpaceRequired"));
    m_nSpaceAvailable = UnitsToBytes(available);
    m_nSpaceRemaining = UnitsToBytes(remaining);
    m_nSpaceRequired = UnitsToBytes(required);
}

bool CMsiProduct::SetInstallFolder(const std::wstring& folder) {
    if (folder.empty()) throw std::invalid_argument("empty installation folder");
    std::wstring target = folder;
    // The installer gets a trailing backslash ("C:\App" becomes "C:\App\"), while
    // m_strInstallFolder keeps the text as given.
    if (target.back() != L'\\') target += L'\\';
    Check(Msi().SetTargetPath(m_hInstall, L"INSTALLLOCATION", target.c_str()), m_hInstall);
    // A new target changes the costs, so the volume space is read again before the folder is
    // recorded.
    ReadDiskSpace();
    m_strInstallFolder = folder;
    return true;
}

bool CMsiProduct::SetStartMenuFolder(const std::wstring& folder) {
    // No empty check is made and no backslash is added here, unlike in SetInstallFolder.
    Check(Msi().SetTargetPath(m_hInstall, L"PRODUCTSTARTMENUFOLDER", folder.c_str()), m_hInstall);
    m_strStartMenuFolder = folder;
    return true;
}

bool CMsiProduct::SetFeature(CFeatureItem* item, int state) {
    Check(Msi().SetFeatureState(m_hInstall, item->m_strFeature.c_str(), state), m_hInstall);
    ReadDiskSpace();
    int cost = 0;
    // The cost is taken for the newly requested state and replaces the item's cost in bytes.
    Check(Msi().GetFeatureCost(m_hInstall, item->m_strFeature.c_str(), kCostTreeSelfOnly, state, &cost), m_hInstall);
    item->m_nCost = UnitsToBytes(cost);
    return true;
}

bool CMsiProduct::SelectFeature(CFeatureItem* item) { return SetFeature(item, kInstallStateLocal); }

bool CMsiProduct::DeselectFeature(CFeatureItem* item) { return SetFeature(item, kInstallStateAbsent); }

std::wstring CMsiProduct::GetOldStartupPath() const { return OptionalProperty(L"OLDSTARTUPPATH"); }

void CMsiProduct::ApplyOldPaths() {
    const std::wstring installPath = OptionalProperty(L"OLDINSTALLPATH");
    // Each old path is applied only when its property is non-empty; an empty value leaves that
    // folder unchanged.
    if (!installPath.empty()) SetInstallFolder(installPath);
    const std::wstring startupPath = OptionalProperty(L"OLDSTARTUPPATH");
    if (!startupPath.empty()) SetStartMenuFolder(startupPath);
}

bool CMsiProduct::HasScheduledReboot() {
    MsiHandleHolder database(ActiveDatabase());
    MsiHandleHolder view, record;
    Check(Msi().DatabaseOpenView(database.get(),
                                 L"SELECT `Action`, `Sequence`, `Condition` FROM `InstallExecuteSequence` "
                                 L"WHERE `InstallExecuteSequence`.`Action`='ScheduleReboot'",
                                 view.out()),
          m_hInstall);
    Check(Msi().ViewExecute(view.get(), 0), m_hInstall);
    bool scheduled = false;
    for (;;) {
        const std::uint32_t rc = Msi().ViewFetch(view.get(), record.out());
        if (rc == kErrorNoMoreItems) break;
        Check(rc, m_hInstall);
        std::wstring condition;
        Check(GetRecordString(record.get(), 3, condition), m_hInstall);
        // Each row overwrites the result; with no matching row, the result stays false.
        scheduled = ConditionHolds(condition);
    }
    return scheduled;
}

}  // namespace perivox
