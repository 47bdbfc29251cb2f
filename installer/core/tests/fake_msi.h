// The installer in memory: properties, target paths, a few tables answered by query text,
// products, feature states and costs, with the calls it saw and failures on request. String
// reads behave as msi.dll's do (size in characters, ERROR_MORE_DATA and the needed size).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "installer/core/msi_api.h"

namespace perivox::test {

// Each wide character is cast to char, so characters outside that range are cut per character; the
// result is used only for the call log.
inline std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// Implements MsiApi over public maps that a test fills before a call and inspects afterwards. The
// installation handles passed in are ignored, and string reads go through Copy.
class FakeMsi : public MsiApi {
public:
    // Handle values are fixed: kInstall is for the tests to pass, while kDatabase is what
    // GetActiveDatabase hands out.
    static constexpr MsiHandle kInstall = 1;
    static constexpr MsiHandle kDatabase = 2;

    // A field with `text` set is a string field; otherwise RecordGetString renders `number` in
    // decimal.
    struct Field {
        std::optional<std::wstring> text;  // nothing: an integer field
        int number = 0;
        std::string stream;
    };
    using Row = std::vector<Field>;
    static Field Text(const std::wstring& t) { return Field{t, 0, {}}; }
    static Field Number(int n) { return Field{std::nullopt, n, {}}; }
    static Field Stream(const std::string& s) { return Field{std::nullopt, 0, s}; }

    struct Feature {
        // A new feature starts absent with a local action, unless the test changes it.
        int installed = kInstallStateAbsent;
        int action = kInstallStateLocal;
        // A state missing from `cost` reads back as a cost of 0.
        std::map<int, int> cost;  // per state, 512-byte units
    };

    std::map<std::wstring, std::wstring> properties;
    // A property error is looked up before the property itself, so it takes precedence over a
    // stored value.
    std::map<std::wstring, std::uint32_t> propertyErrors;
    std::map<std::wstring, std::wstring> targetPaths;  // absent: 267, as for an unknown directory
    std::map<std::wstring, std::wstring> productVersions;
    std::map<std::wstring, int> productStates;        // absent: -1
    std::map<std::wstring, std::vector<Row>> tables;  // by query text
    std::map<std::wstring, Feature> features;
    std::map<std::wstring, int> conditions;  // absent: true
    std::map<std::wstring, std::uint32_t> actionResults;
    std::map<std::wstring, std::uint32_t> setPropertyErrors;
    // The count is 1-based: with 3, two fetches succeed, and the third returns 1627 without
    // advancing, so every later fetch on that view fails the same way.
    std::uint32_t fetchErrorAfter = 0;  // 0: none; else a fetch of that row number fails with 1627
    std::uint32_t streamChunk = 0;      // 0: whole reads; else a read gives at most this many bytes
    bool noDatabase = false;
    // Returned by LastSystemError and never changed by the fake itself.
    std::uint32_t lastError = 0;
    std::optional<std::wstring> errorRecordText;  // the thread's last error record, formatted

    // Each logged read shows the size it was called with, before the call changes it.
    std::vector<std::string> calls;
    std::vector<std::wstring> actionsRun;
    // Counts handles from GetActiveDatabase, DatabaseOpenView, ViewFetch and GetLastErrorRecord,
    // minus each CloseHandle; zero at the end means the counts balance, not that the same handles
    // were closed.
    int openHandles = 0;

    std::uint32_t GetProperty(MsiHandle, const wchar_t* name, wchar_t* buffer, std::uint32_t* size) override {
        calls.push_back("GetProperty " + Narrow(name) + " " + std::to_string(*size));
        if (auto e = propertyErrors.find(name); e != propertyErrors.end()) return e->second;
        const auto it = properties.find(name);
        // A missing property reads as an empty string with success.
        return Copy(it == properties.end() ? std::wstring() : it->second, buffer, size);
    }
    std::uint32_t SetProperty(MsiHandle, const wchar_t* name, const wchar_t* value) override {
        calls.push_back("SetProperty " + Narrow(name) + "=" + Narrow(value));
        if (auto e = setPropertyErrors.find(name); e != setPropertyErrors.end()) return e->second;
        // The error map is checked first, so a failing name leaves `properties` untouched.
        properties[name] = value;
        return 0;
    }
    std::uint32_t GetTargetPath(MsiHandle, const wchar_t* folder, wchar_t* buffer, std::uint32_t* size) override {
        calls.push_back("GetTargetPath " + Narrow(folder) + " " + std::to_string(*size));
        const auto it = targetPaths.find(folder);
        // An unknown folder returns 267 before anything is copied, so the buffer is not written.
        if (it == targetPaths.end()) return 267;
        return Copy(it->second, buffer, size);
    }
    std::uint32_t SetTargetPath(MsiHandle, const wchar_t* folder, const wchar_t* path) override {
        calls.push_back("SetTargetPath " + Narrow(folder) + "=" + Narrow(path));
        // Only folders already in `targetPaths` can be set, and the path is stored exactly as
        // given, without adding a backslash.
        if (!targetPaths.count(folder)) return 267;
        targetPaths[folder] = path;
        return 0;
    }
    std::uint32_t GetProductInfo(const wchar_t* product, const wchar_t* attribute, wchar_t* buffer,
                                 std::uint32_t* size) override {
        calls.push_back("GetProductInfo " + Narrow(product) + " " + Narrow(attribute) + " " + std::to_string(*size));
        // Only the length of the code is checked, not its format.
        if (std::wcslen(product) != 38) return kErrorInvalidParameter;
        const auto it = productVersions.find(product);
        if (it == productVersions.end()) return kErrorUnknownProduct;
        return Copy(it->second, buffer, size);
    }
    int QueryProductState(const wchar_t* product) override {
        calls.push_back("QueryProductState " + Narrow(product));
        const auto it = productStates.find(product);
        // A product without an entry reports kInstallStateUnknown.
        return it == productStates.end() ? kInstallStateUnknown : it->second;
    }

    MsiHandle GetActiveDatabase(MsiHandle) override {
        // With `noDatabase`, 0 is returned and the open-handle count is not raised.
        if (noDatabase) return 0;
        ++openHandles;
        return kDatabase;
    }
    std::uint32_t DatabaseOpenView(MsiHandle, const wchar_t* query, MsiHandle* view) override {
        const auto it = tables.find(query);
        if (it == tables.end()) return 1615;  // ERROR_BAD_QUERY_SYNTAX, as for a missing table
        // The view keeps a pointer into `tables`; std::map keeps element addresses when other keys
        // are added later.
        views_.push_back({&it->second, 0});
        *view = ViewHandle(views_.size() - 1);
        ++openHandles;
        return 0;
    }
    // Execute does nothing, so rows can be fetched whether or not it was called.
    std::uint32_t ViewExecute(MsiHandle, MsiHandle) override { return 0; }
    std::uint32_t ViewFetch(MsiHandle view, MsiHandle* record) override {
        // `at` throws for a handle that DatabaseOpenView did not return.
        View& v = views_.at(view - kFirstView);
        // The end of the rows is checked before the injected failure, so a fetch number past the
        // last row never fails.
        if (v.next >= v.rows->size()) return kErrorNoMoreItems;
        if (fetchErrorAfter && v.next + 1 == fetchErrorAfter) return 1627;
        // The record copies the row, so later changes to `tables` do not reach records already
        // fetched.
        records_.push_back({(*v.rows)[v.next++], 0});
        *record = RecordHandle(records_.size() - 1);
        ++openHandles;
        return 0;
    }
    std::uint32_t RecordGetString(MsiHandle record, unsigned field, wchar_t* buffer, std::uint32_t* size) override {
        calls.push_back("RecordGetString " + std::to_string(field) + " " + std::to_string(*size));
        const Field& f = FieldOf(record, field);
        return Copy(f.text ? *f.text : std::to_wstring(f.number), buffer, size);
    }
    // A text field reads as 0 here, because its `number` stays 0.
    int RecordGetInteger(MsiHandle record, unsigned field) override { return FieldOf(record, field).number; }
    // The size is the stream's length in bytes; it is 0 for text and number fields.
    std::uint32_t RecordDataSize(MsiHandle record, unsigned field) override {
        return static_cast<std::uint32_t>(FieldOf(record, field).stream.size());
    }
    std::uint32_t RecordReadStream(MsiHandle record, unsigned field, char* buffer, std::uint32_t* size) override {
        calls.push_back("RecordReadStream " + std::to_string(*size));
        // `streamAt` is kept per record, so repeated reads continue where the last one stopped and
        // give 0 bytes once the stream is used up.
        Record& r = records_.at(record - kFirstRecord);
        const std::string& s = r.row.at(field - 1).stream;
        std::size_t n = std::min<std::size_t>(*size, s.size() - r.streamAt);
        if (streamChunk) n = std::min<std::size_t>(n, streamChunk);
        std::memcpy(buffer, s.data() + r.streamAt, n);
        r.streamAt += n;
        *size = static_cast<std::uint32_t>(n);
        return 0;
    }
    std::uint32_t FormatRecord(MsiHandle, MsiHandle, wchar_t* buffer, std::uint32_t* size) override {
        // Both handles are ignored: the result is `errorRecordText`, or an empty string when it is
        // unset.
        return Copy(errorRecordText.value_or(L""), buffer, size);
    }
    MsiHandle GetLastErrorRecord() override {
        // Without error text there is no record, and no handle is counted.
        if (!errorRecordText) return 0;
        ++openHandles;
        return kErrorRecord;
    }
    std::uint32_t CloseHandle(MsiHandle) override {
        // Any handle, even one never opened, lowers the count.
        --openHandles;
        return 0;
    }

    std::uint32_t GetFeatureState(MsiHandle, const wchar_t* feature, int* installed, int* action) override {
        const auto it = features.find(feature);
        if (it == features.end()) return 1606;  // ERROR_UNKNOWN_FEATURE
        *installed = it->second.installed;
        *action = it->second.action;
        return 0;
    }
    std::uint32_t SetFeatureState(MsiHandle, const wchar_t* feature, int state) override {
        calls.push_back("SetFeatureState " + Narrow(feature) + " " + std::to_string(state));
        const auto it = features.find(feature);
        if (it == features.end()) return 1606;
        // Only the action changes; the installed state stays as the test set it.
        it->second.action = state;
        return 0;
    }
    std::uint32_t GetFeatureCost(MsiHandle, const wchar_t* feature, int tree, int state, int* cost) override {
        calls.push_back("GetFeatureCost " + Narrow(feature) + " " + std::to_string(tree) + " " + std::to_string(state));
        const auto it = features.find(feature);
        if (it == features.end()) return 1606;
        const auto c = it->second.cost.find(state);
        *cost = c == it->second.cost.end() ? 0 : c->second;
        return 0;
    }
    int EvaluateCondition(MsiHandle, const wchar_t* condition) override {
        const auto it = conditions.find(condition);
        // Conditions not listed evaluate as true.
        return it == conditions.end() ? kConditionTrue : it->second;
    }
    std::uint32_t DoAction(MsiHandle, const wchar_t* action) override {
        // Every action is recorded, whether it fails or not, and an action without an entry
        // succeeds.
        actionsRun.push_back(action);
        const auto it = actionResults.find(action);
        return it == actionResults.end() ? 0 : it->second;
    }
    std::uint32_t VerifyDiskSpace(MsiHandle) override { return 0; }
    std::uint32_t LastSystemError() override { return lastError; }
    std::wstring SystemMessage(std::uint32_t code) override {
        // The text ends in CRLF, so callers that trim or join messages can be checked against it.
        return L"system text " + std::to_wstring(code) + L"\r\n";
    }

private:
    static constexpr MsiHandle kErrorRecord = 3;
    // View handles start at 100 and record handles at 1000, apart from the small fixed handles;
    // the view range reaches the record range only after 900 views.
    static constexpr MsiHandle kFirstView = 100;
    static constexpr MsiHandle kFirstRecord = 1000;
    struct View {
        const std::vector<Row>* rows;
        std::size_t next;
    };
    struct Record {
        Row row;
        std::size_t streamAt;
    };
    static MsiHandle ViewHandle(std::size_t i) { return kFirstView + static_cast<MsiHandle>(i); }
    static MsiHandle RecordHandle(std::size_t i) { return kFirstRecord + static_cast<MsiHandle>(i); }
    // Field numbers are 1-based; field 0 wraps to the maximum index, and `at` throws for it as for
    // any field past the row.
    const Field& FieldOf(MsiHandle record, unsigned field) const {
        return records_.at(record - kFirstRecord).row.at(field - 1);
    }

    // Like the real read, a value that does not fit (length >= size) gets size-1 characters and a
    // NUL, and `size` becomes its length. For "2.0.0" with size 1 the buffer gets "", the size
    // becomes 5, and kErrorMoreData is returned; a second call with size 6 succeeds and reports 5.
    static std::uint32_t Copy(const std::wstring& value, wchar_t* buffer, std::uint32_t* size) {
        const auto length = static_cast<std::uint32_t>(value.size());
        if (length >= *size) {
            // With a size of 0 the buffer is not touched at all.
            if (*size > 0) {
                std::copy_n(value.data(), *size - 1, buffer);
                buffer[*size - 1] = L'\0';
            }
            *size = length;
            return kErrorMoreData;
        }
        std::copy_n(value.data(), length, buffer);
        buffer[length] = L'\0';
        *size = length;
        return 0;
    }

    std::vector<View> views_;
    std::vector<Record> records_;
};

// A package the way the flows meet it: a name, a version, a code and the install folder.
inline void FillMinimalPackage(FakeMsi& msi) {
    msi.properties[L"ProductName"] = L"Kestrova WBF Driver";
    msi.properties[L"ProductVersion"] = L"2.0.0";
    // The code is 38 characters long, the length GetProductInfo accepts.
    msi.properties[L"ProductCode"] = L"{11111111-2222-3333-4444-555555555555}";
    // The folder keeps its trailing backslash, in the form the installer reports target paths.
    msi.targetPaths[L"INSTALLLOCATION"] = L"C:\\Program Files\\Kestrova\\";
}

}  // namespace perivox::test
