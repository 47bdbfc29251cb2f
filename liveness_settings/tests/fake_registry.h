// The settings key in memory, with the calls it saw and failures on request.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "liveness_settings/qrv_settings.h"

namespace ondralt::test {

// Keeps the settings key in memory. Every OpenKey or CreateKey that succeeds hands back `this` as
// the key, whatever subKey was passed; subKey only marks the call log.
class FakeRegistry : public QrvRegistry {
public:
    struct Value {
        std::uint32_t type;
        std::vector<std::uint8_t> data;
    };
    // OpenKey fails with 2 until a put or a successful CreateKey sets this.
    bool keyExists = false;
    std::map<std::wstring, Value> values;
    // Entries such as "open 0x20119", "create 0x2011F options 0", "set QrvMode" and "close", with
    // " other" added for a different subKey. QueryValue is not logged.
    std::vector<std::string> calls;
    long createError = 0;                    // every CreateKey fails with it
    std::map<std::wstring, long> setErrors;  // SetValue of that name fails with it
    // Successful opens minus closes; 0 after balanced use.
    int openKeys = 0;

    // Stored in native byte order, the same layout readDword copies out.
    void putDword(const std::wstring& name, std::uint32_t v) {
        std::vector<std::uint8_t> d(4);
        std::memcpy(d.data(), &v, 4);
        put(name, kRegDword, d);
    }
    void put(const std::wstring& name, std::uint32_t type, std::vector<std::uint8_t> data) {
        keyExists = true;
        values[name] = {type, std::move(data)};
    }
    // Applies the same rule as readDword: type kRegDword and exactly 4 bytes.
    bool dword(const std::wstring& name, std::uint32_t& v) const {
        const auto it = values.find(name);
        if (it == values.end() || it->second.type != kRegDword || it->second.data.size() != 4) return false;
        std::memcpy(&v, it->second.data.data(), 4);
        return true;
    }

    long OpenKey(const wchar_t* subKey, std::uint32_t access, Key* key) override {
        calls.push_back("open " + hex(access) + (std::wstring(subKey) == kSettingsKey ? "" : " other"));
        if (!keyExists) return 2;  // ERROR_FILE_NOT_FOUND
        ++openKeys;
        *key = this;
        return 0;
    }
    long CreateKey(const wchar_t* subKey, std::uint32_t options, std::uint32_t access, Key* key) override {
        calls.push_back("create " + hex(access) + " options " + std::to_string(options) +
                        (std::wstring(subKey) == kSettingsKey ? "" : " other"));
        if (createError) return createError;
        keyExists = true;
        ++openKeys;
        *key = this;
        return 0;
    }
    long QueryValue(Key, const wchar_t* name, std::uint32_t* type, std::uint8_t* data, std::uint32_t* size) override {
        const auto it = values.find(name);
        // A missing value returns 2 and leaves type and size untouched.
        if (it == values.end()) return 2;
        const std::uint32_t n = static_cast<std::uint32_t>(it->second.data.size());
        const std::uint32_t room = *size;
        *type = it->second.type;
        *size = n;
        // Size is set to the value's length even when it does not fit, and nothing is copied. An
        // 8-byte value with 4 bytes of room returns 234 with size 8.
        if (n > room) return 234;  // ERROR_MORE_DATA
        std::memcpy(data, it->second.data.data(), n);
        return 0;
    }
    long SetValue(Key, const wchar_t* name, std::uint32_t type, const std::uint8_t* data, std::uint32_t size) override {
        calls.push_back("set " + narrow(name));
        // A requested failure leaves the stored value unchanged.
        if (const auto it = setErrors.find(name); it != setErrors.end()) return it->second;
        values[name] = {type, std::vector<std::uint8_t>(data, data + size)};
        return 0;
    }
    void CloseKey(Key) override {
        calls.push_back("close");
        --openKeys;
    }

private:
    static std::string hex(std::uint32_t v) {
        char b[16];
        std::snprintf(b, sizeof b, "0x%X", v);
        return b;
    }
    // Cuts each wide character to a char, which keeps ASCII value names readable.
    static std::string narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }
};

}  // namespace ondralt::test
