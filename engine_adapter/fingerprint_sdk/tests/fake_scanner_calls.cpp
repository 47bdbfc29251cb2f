/*
 * Provides a scripted scanner library for tests. InstallFakeScanLibrary stores the test's
 * FakeScanLibrary in a file-level pointer and registers a fixed table of calls. Each entry logs
 * its operation and fails when the operation's name is in the fake's fails map, leaving the mapped
 * last error. Otherwise an entry serves the fake's size, frame or parameter values. Every entry
 * reads that pointer, so the install must come before any scanner call and the fake must outlive
 * it. Passing null unregisters the table.
 */
#include "engine_adapter/fingerprint_sdk/tests/fake_scanner_calls.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine_adapter/fingerprint_sdk/scanner/scanner_access.h"

namespace fpsdk::test {
namespace {

FakeScanLibrary* g_fake = nullptr;
// Only its address matters: it is the non-null handle every successful open returns.
int g_handle = 0;

std::string Hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

// Logs the call; false (with the injected last error) when it is to fail.
bool Call(const std::string& name, const std::string& line) {
    // The line is logged before the failure check, so failed calls show up in the log too.
    g_fake->log.push_back(line);
    const auto failure = g_fake->fails.find(name);
    if (failure == g_fake->fails.end()) return true;
    g_fake->lastError = failure->second;
    return false;
}

ScannerHandle Open(const std::string& line) {
    // Both open variants share the "open" failure key but log different lines. openFails also
    // fails the open, without touching lastError.
    if (!Call("open", line) || g_fake->openFails) return nullptr;
    // Counts live handles; close decrements it, so a test can check that every open was closed.
    ++g_fake->openHandles;
    return &g_handle;
}

const ScannerCalls kFakeCalls = {
    [] { return Open("open"); },
    [](void*) { return Open("open_ex"); },
    [](ScannerHandle) {
        g_fake->log.push_back("close");
        --g_fake->openHandles;
        return std::int32_t{1};
    },
    [](ScannerHandle, std::uint32_t out[3]) {
        if (!Call("size", "size")) return std::int32_t{0};
        std::copy(g_fake->size, g_fake->size + 3, out);
        return std::int32_t{1};
    },
    [](ScannerHandle, void* buffer, void*) {
        if (!Call("image", "image")) return std::int32_t{0};
        // Exactly size[2] bytes are written, 320 * 480 by default. A set frame shorter than that
        // copies only its own length and leaves the rest of the buffer as it was.
        const std::size_t bytes = g_fake->size[2];
        if (g_fake->frame.empty()) {
            std::memset(buffer, 128, bytes);
        } else {
            std::memcpy(buffer, g_fake->frame.data(), std::min(bytes, g_fake->frame.size()));
        }
        return std::int32_t{1};
    },
    [](ScannerHandle, void*) { return std::int32_t{Call("check", "check")}; },
    [](ScannerHandle, std::uint32_t mask, std::uint32_t values) {
        // Mask and values are logged in hex, e.g. "options 0x1 0x0".
        return std::int32_t{Call("options", "options " + Hex(mask) + " " + Hex(values))};
    },
    [](ScannerHandle, std::uint32_t id, std::uint32_t* value) {
        // Parameter 6 reads back fakeCount; any other id reads 0.
        if (!Call("get", "get " + std::to_string(id))) return std::int32_t{0};
        *value = id == 6 ? g_fake->fakeCount : 0;
        return std::int32_t{1};
    },
    [](ScannerHandle, std::uint32_t id, const std::uint32_t* value) {
        return std::int32_t{Call("set", "set " + std::to_string(id) + "=" + std::to_string(*value))};
    },
    [](std::uint32_t code) { g_fake->lastError = code; },
    [] { return g_fake->lastError; },
};

}  // namespace

void InstallFakeScanLibrary(FakeScanLibrary* fake) {
    g_fake = fake;
    InstallScannerAccessComponent(fake ? &kFakeCalls : nullptr);
}

}  // namespace fpsdk::test
