/*
 * Maps the SDK's numbered get and set parameters onto a MatcherContext: most codes read or write a
 * field, with range checks on set, while FAR and score threshold stay consistent by looking one up
 * from the other. Codes 9, 21 to 23, 27, 29 and 30 go to the scanner device through the installed
 * access table, opening, reading or writing one device property and releasing it each time.
 * Setting parameter 4 to 1 installs the built-in table, takes the frame size from the device and
 * allocates the scanner image buffer. Parameter 14 switches extraction and matcher tuning
 * together.
 */
#include "engine_adapter/fingerprint_sdk/sdk_parameters.h"

#include <algorithm>
#include <cstring>

#include "engine_adapter/fingerprint_sdk/extraction_tuning.h"
#include "engine_adapter/fingerprint_sdk/far_tables.h"
#include "engine_adapter/fingerprint_sdk/matcher_tuning.h"
#include "engine_adapter/fingerprint_sdk/sdk_alloc.h"
#include "engine_adapter/fingerprint_sdk/view_template.h"

namespace fpsdk {
namespace {

// Process-wide: every context installs the same table, and reading code 4 compares against it to
// tell it from another table.
const ScannerAccessTable* g_builtInScannerAccess = nullptr;
ScanLibrarySetGlobalParameter g_setGlobalParameter = nullptr;

// Sent together with parameter 29's value to the scan library before the device property is
// written.
constexpr std::uint32_t kMqrvGlobalParameterId = 11;
constexpr const char* kMqrvGlobalParameterName = "MQRV_SDK_AUX_FILES";

// memcpy because the caller's pointer is untyped and need not be aligned for uint32_t.
void WriteU32(void* out, std::uint32_t v) { std::memcpy(out, &v, sizeof v); }

// Inclusive ranges: widths 288 to 605, heights 400 to 605.
bool InFrameWidthRange(std::uint32_t v) { return v >= 288 && v <= 605; }
bool InFrameHeightRange(std::uint32_t v) { return v >= 400 && v <= 605; }

// The level that follows the one set last.
void DeriveDependentLevel(MatcherContext* ctx) {
    // Called after the active FAR table may have changed (codes 10 and 14); whichever value was
    // set last is kept and the other is looked up again.
    if (ctx->thresholdByScore) {
        ctx->far = LookupFarForScore(static_cast<std::int32_t>(ctx->scoreThreshold));
    } else {
        ctx->scoreThreshold = static_cast<std::uint32_t>(LookupScoreForFar(ctx->far));
    }
}

// Scanner device property behind each scanner-access parameter code; 0 for other codes.
std::uint32_t DevicePropertyFor(std::uint32_t code) {
    // Code 9 is device property 6 (detection on), 21 property 7 (level), 22 and 23 post-processing
    // on and level, 27 property 10, 29 mqrv, 30 property 12.
    switch (code) {
    case 9:
        return 6;
    case 21:
        return 7;
    case 22:
        return 8;
    case 23:
        return 9;
    case 27:
        return 10;
    case 29:
        return 11;
    case 30:
        return 12;
    default:
        return 0;
    }
}

// Open, read or write the property, close; nothing is called without a table and a device.
SdkResult AccessDeviceProperty(MatcherContext* ctx, std::uint32_t code, bool write, std::uint64_t value, void* out) {
    const ScannerAccessTable* table = ctx->scannerAccess;
    if (!table || !ctx->scannerDevice) return kSdkNoScannerAccess;
    // Sent before the device is opened, so it goes out even when the open or the property write
    // then fails.
    if (write && code == 29 && g_setGlobalParameter) {
        g_setGlobalParameter(kMqrvGlobalParameterId, kMqrvGlobalParameterName, value);
    }
    // Mode 0: if the scanner's frame size changed since install, this returns 208 and nothing is
    // read or written.
    const SdkResult opened = table->open(ctx->scannerDevice, 0, ctx->openContext);
    if (opened != kSdkOk) return opened;
    const std::uint32_t property = DevicePropertyFor(code);
    SdkResult result;
    if (write) {
        // Only the low 32 bits reach the device; a refused property value comes back as 3 with the
        // device unchanged.
        result = table->setProperty(ctx->scannerDevice, property, static_cast<std::uint32_t>(value));
    } else {
        std::uint32_t v = 0;
        result = table->getProperty(ctx->scannerDevice, property, &v);
        // out is written only on success, always as a u32.
        if (result == kSdkOk) WriteU32(out, v);
    }
    table->release(ctx->scannerDevice);
    return result;
}

SdkResult InstallScannerAccess(MatcherContext* ctx) {
    const ScannerAccessTable* builtIn = g_builtInScannerAccess;
    if (!builtIn) return kSdkOutOfMemory;
    // A device made by another table goes back through that table's destroy; a device of the
    // built-in table is reused.
    if (ctx->scannerAccess && ctx->scannerAccess != builtIn && ctx->scannerAccess->destroy) {
        ctx->scannerAccess->destroy(&ctx->scannerDevice);
    }
    ctx->scannerAccess = builtIn;
    // A creation failure leaves no table installed.
    if (!ctx->scannerDevice) {
        ctx->scannerDevice = builtIn->create();
        if (!ctx->scannerDevice) {
            ctx->scannerAccess = nullptr;
            return kSdkOutOfMemory;
        }
    }
    // Mode 1 lets a changed frame size reset the device instead of failing.
    SdkResult result = builtIn->open(ctx->scannerDevice, 1, ctx->openContext);
    if (result != kSdkOk) {
        ctx->scannerAccess = nullptr;
        return result;
    }
    // The old image buffer is freed before the new size is known, so after any later failure the
    // context holds neither an image buffer nor a table.
    SdkFree(ctx->scannerImageBuffer);
    ctx->scannerImageBuffer = nullptr;
    std::uint32_t width = 0, height = 0, size = 0;
    // Properties 1, 2 and 3 are width, height and image bytes; the chain stops at the first
    // failure.
    result = builtIn->getProperty(ctx->scannerDevice, 1, &width);
    if (result == kSdkOk) result = builtIn->getProperty(ctx->scannerDevice, 2, &height);
    if (result == kSdkOk) result = builtIn->getProperty(ctx->scannerDevice, 3, &size);
    // The extraction takes only frames that parameters 1 and 2 could have set.
    if (result == kSdkOk && !(InFrameWidthRange(width) && InFrameHeightRange(height))) {
        result = kSdkBadArgument;
    }
    if (result == kSdkOk) {
        // A constant-size buffer, not one sized from the device's width x height.
        ctx->scannerImageBuffer = static_cast<std::uint8_t*>(SdkAlloc(kScannerImageBufferBytes));
        if (!ctx->scannerImageBuffer) result = kSdkOutOfMemory;
    }
    // The context's frame fields change only when every step succeeded.
    if (result == kSdkOk) {
        ctx->frameWidth = width;
        ctx->frameHeight = height;
        ctx->frameSize = size;
    }
    builtIn->release(ctx->scannerDevice);
    if (result != kSdkOk) ctx->scannerAccess = nullptr;
    return result;
}

}  // namespace

void SetBuiltInScannerAccess(const ScannerAccessTable* table) { g_builtInScannerAccess = table; }
const ScannerAccessTable* BuiltInScannerAccess() { return g_builtInScannerAccess; }
void SetScanLibraryGlobalParameter(ScanLibrarySetGlobalParameter call) { g_setGlobalParameter = call; }

void SwitchMatcherSet(MatcherContext* context, std::uint32_t set) {
    // Tuning first, then the FAR table, then the derivation, which reads from the newly active
    // table.
    ApplyMatcherTuning(set);
    SetActiveFarScoreTable(set);
    DeriveDependentLevel(context);
}

void SelectTuningProfile(MatcherContext* context, std::uint32_t mode) {
    // The mode is stored even when it selects no set; such modes return with no tuning change.
    context->mode = mode;
    std::uint32_t set;
    if (mode == 1) {
        set = 0;
    } else if (mode == 2 || mode == 3) {
        set = 1;
    } else {
        return;
    }
    context->profileNumber = set == 1 ? 3 : 1;
    InstallExtractionTuning(set);
    SwitchMatcherSet(context, set);
}

SdkResult GetSdkParameter(MatcherContext* context, std::uint32_t code, void* value) {
    if (!context || !value) return kSdkBadArgument;
    MatcherContext& c = *context;
    // Codes 1 to 3 still write the stored value without a table, but return 201 to say it came
    // from no scanner.
    const SdkResult noScannerYet = c.scannerAccess ? kSdkOk : kSdkNoScannerAccess;
    switch (code) {
    case 1:
        WriteU32(value, c.frameWidth);
        return noScannerYet;
    case 2:
        WriteU32(value, c.frameHeight);
        return noScannerYet;
    case 3:
        WriteU32(value, c.frameSize);
        return noScannerYet;
    case 4:
        // 0 means no table and 1 the built-in one; any other table returns 6 and writes nothing.
        if (!c.scannerAccess) {
            WriteU32(value, 0);
            return kSdkOk;
        }
        if (c.scannerAccess != g_builtInScannerAccess) return kSdkForeignScannerAccess;
        WriteU32(value, 1);
        return kSdkOk;
    case 5:
        // The only 64-bit value: the whole u64 given to set code 5 is copied back.
        std::memcpy(value, &c.callerValue5, sizeof c.callerValue5);
        return kSdkOk;
    case 6: {
        // Template size for the larger of maxViews and the mode's minimum, 2 views in mode 2 and 1
        // otherwise. Example: mode 2 with maxViews 1 gives 2 * kViewRecordBytes +
        // kTemplateHeaderBytes.
        const std::uint32_t views = std::max<std::uint32_t>(c.mode == 2 ? 2 : 1, c.maxViews);
        WriteU32(value, static_cast<std::uint32_t>(views * kViewRecordBytes + kTemplateHeaderBytes));
        return kSdkOk;
    }
    case 7:
        WriteU32(value, c.far);
        return kSdkOk;
    case 8:
        WriteU32(value, c.reservedValue);
        return kSdkOk;
    case 10:
        WriteU32(value, c.maxViews);
        return kSdkOk;
    case 11:
        WriteU32(value, c.callerValue11);
        return kSdkOk;
    case 12:
        WriteU32(value, c.consistencyCheck);
        return kSdkOk;
    case 13:
        WriteU32(value, c.scoreThreshold);
        return kSdkOk;
    case 14:
        WriteU32(value, c.mode);
        return kSdkOk;
    case 15:
        // Read-only; it reads all ones.
        WriteU32(value, 0xFFFFFFFFu);
        return kSdkOk;
    case 16:
        WriteU32(value, c.newestFirst);
        return kSdkOk;
    case 17:
        // Inverse of set code 17's 3v + 1. Example: minimumMinutiae 10 reads (10 - 1) / 3 = 3.
        WriteU32(value, (c.minimumMinutiae - 1) / 3);
        return kSdkOk;
    case 18:
        WriteU32(value, static_cast<std::uint32_t>((c.minimumPairingCount - 1) / 3));
        return kSdkOk;
    case 19:
        WriteU32(value, static_cast<std::uint32_t>(c.lastShortCount));
        return kSdkOk;
    case 20:
        WriteU32(value, static_cast<std::uint32_t>(c.tooFewFlag));
        return kSdkOk;
    case 9:
    case 21:
    case 22:
    case 23:
    case 27:
    case 29:
    case 30:
        return AccessDeviceProperty(context, code, false, 0, value);
    default:
        return kSdkBadArgument;  // 0, 24..26, 28 (set only), above 30
    }
}

SdkResult SetSdkParameter(MatcherContext* context, std::uint32_t code, std::uint64_t value) {
    if (!context) return kSdkBadArgument;
    MatcherContext& c = *context;
    // Cut to 32 bits for every code except 5, which keeps the whole value.
    const std::uint32_t v = static_cast<std::uint32_t>(value);
    switch (code) {
    case 1:
        if (!InFrameWidthRange(v)) return kSdkBadArgument;
        c.frameWidth = v;
        // frameSize is recomputed from the other stored dimension, e.g. width 300 with height 400
        // gives 120000.
        c.frameSize = v * c.frameHeight;
        return kSdkOk;
    case 2:
        if (!InFrameHeightRange(v)) return kSdkBadArgument;
        c.frameHeight = v;
        c.frameSize = c.frameWidth * v;
        return kSdkOk;
    case 4:
        // 0 only forgets the table; the device and image buffer stay in the context for a later
        // install.
        if (v == 0) {
            c.scannerAccess = nullptr;
            return kSdkOk;
        }
        if (v == 1) return InstallScannerAccess(context);
        return kSdkBadArgument;
    case 5:
        c.callerValue5 = value;
        return kSdkOk;
    case 7:
        // FAR becomes the leading value: the score is looked up from it, and later table switches
        // look the score up again.
        c.far = v;
        c.thresholdByScore = 0;
        c.scoreThreshold = static_cast<std::uint32_t>(LookupScoreForFar(v));
        return kSdkOk;
    case 10:
        // The FAR table is chosen again from the mode, set 0 for mode 1 and set 1 otherwise, and
        // the dependent level is looked up again.
        if (v < 1 || v > kContextViews) return kSdkBadArgument;
        c.maxViews = v;
        SetActiveFarScoreTable(c.mode == 1 ? 0 : 1);
        DeriveDependentLevel(context);
        return kSdkOk;
    case 11:
        c.callerValue11 = v;
        return kSdkOk;
    case 12:
        c.consistencyCheck = v;
        return kSdkOk;
    case 13:
        // Scores 0 to 1000 are accepted and then lead: the FAR is looked up from the score, the
        // mirror of code 7.
        if (v > 1000) return kSdkBadArgument;
        c.scoreThreshold = v;
        c.thresholdByScore = 1;
        c.far = LookupFarForScore(static_cast<std::int32_t>(v));
        return kSdkOk;
    case 14:
        if (v < 1 || v > 3) return kSdkBadArgument;
        // Only modes 1 to 3 get here, so SelectTuningProfile's early return for other modes is not
        // reached from this path.
        SelectTuningProfile(context, v);
        return kSdkOk;
    case 16:
        c.newestFirst = v;
        return kSdkOk;
    case 17:
        if (v > 4) return kSdkBadArgument;
        // Stored as 3v + 1, so v from 0 to 4 gives 1, 4, 7, 10 or 13.
        c.minimumMinutiae = 3 * v + 1;
        return kSdkOk;
    case 18:
        if (v > 4) return kSdkBadArgument;
        c.minimumPairingCount = static_cast<std::int32_t>(3 * v + 1);
        return kSdkOk;
    case 28:
        if (v > 1) return kSdkBadArgument;
        c.callerFlag28 = v;
        return kSdkOk;
    case 9:
    case 21:
    case 22:
    case 23:
    case 27:
    case 29:
    case 30:
        return AccessDeviceProperty(context, code, true, value, nullptr);
    default:
        return kSdkBadArgument;  // 0, 3, 6, 8, 15, 19, 20, 24..26, above 30
    }
}

}  // namespace fpsdk
