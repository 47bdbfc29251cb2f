// The simulated tracing on a DLL of our own that registers a provider at attach: its imports
// replaced before the entry point, the registration it makes, the enable and disable requests
// the host sends through its callback, its messages and its unregistration at unload.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/wbf/service_host/adapter_library.h"
#include "platform/wbf/service_host/simulated_tracing.h"

namespace wbfhost {
namespace {

using RegistrationFn = TRACEHANDLE(WINAPI*)();
using EnabledFn = void(WINAPI*)(TRACEHANDLE*, UCHAR*, ULONG*);
using TraceFn = ULONG(WINAPI*)(const char*, ULONG);

// GetProcAddress gives a generic function pointer, and the cast through void (*)() converts it to
// Fn. A missing export gives null.
template <typename Fn>
Fn Bind(HMODULE m, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(m, name)));
}

// Must equal the GUID the probe DLL registers, because the registration and each message are
// compared with it.
constexpr GUID kProbeGuid = {0x6B0E5C1D, 0x2F3A, 0x4B5C, {0x8D, 0x9E, 0x0F, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}};

TEST(TracingReplacement, TheHookRunsBeforeTheEntryPointAndTheHostDrivesTheCallback) {
    wbfhost::SimulatedTracing tracing;
    HMODULE hooked = nullptr;
    // The hook gets the module before its entry point runs, so the replaced imports are already in
    // place when DllMain registers.
    auto lib = wbfhost::AdapterLibrary::LoadPrivateCopy(L"trace_probe.dll", [&](HMODULE module) {
        hooked = module;
        EXPECT_TRUE(tracing.Install(module));
    });
    ASSERT_NE(lib->Module(), nullptr) << lib->LoadError();
    EXPECT_EQ(hooked, lib->Module());
    // Expects the six replaced trace imports in this order.
    EXPECT_EQ(tracing.Replaced(),
              (std::vector<std::string>{"ADVAPI32.dll!RegisterTraceGuidsW", "ADVAPI32.dll!UnregisterTraceGuids",
                                        "ADVAPI32.dll!GetTraceLoggerHandle", "ADVAPI32.dll!GetTraceEnableLevel",
                                        "ADVAPI32.dll!GetTraceEnableFlags", "ADVAPI32.dll!TraceMessage"}));

    // The entry point registered through the replacement and kept its handle.
    const auto registrations = tracing.Registrations();
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(std::memcmp(&registrations[0].control, &kProbeGuid, sizeof kProbeGuid), 0);
    EXPECT_EQ(Bind<RegistrationFn>(lib->Module(), "ProbeRegistration")(), registrations[0].handle);
    EXPECT_NE(registrations[0].handle, 0u);

    auto enabled = Bind<EnabledFn>(lib->Module(), "ProbeEnabled");
    auto trace = Bind<TraceFn>(lib->Module(), "ProbeTrace");
    TRACEHANDLE logger = 0;
    UCHAR level = 0;
    ULONG flags = 0;
    // Sends an enable request to registration 0 with logger 0xAB12, level 4 and flags 0x6 through
    // the probe's callback.
    EXPECT_EQ(tracing.Enable(0, 0xAB12, 4, 0x6), static_cast<ULONG>(ERROR_SUCCESS));
    enabled(&logger, &level, &flags);
    EXPECT_EQ(logger, 0xAB12u);
    EXPECT_EQ(level, 4);
    EXPECT_EQ(flags, 0x6u);
    // The probe sends message number 7. Its arguments are the text with its terminator and the
    // number 0x01020304, whose little-endian bytes are 4, 3, 2, 1.
    EXPECT_EQ(trace("hello", 0x01020304), static_cast<ULONG>(ERROR_SUCCESS));
    const auto messages = tracing.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].logger, 0xAB12u);
    EXPECT_EQ(messages[0].number, 7);
    EXPECT_EQ(std::memcmp(&messages[0].guid, &kProbeGuid, sizeof kProbeGuid), 0);
    ASSERT_EQ(messages[0].arguments.size(), 2u);
    EXPECT_EQ(messages[0].arguments[0], (std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o', 0}));
    EXPECT_EQ(messages[0].arguments[1], (std::vector<std::uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(tracing.MessageTexts(), std::vector<std::string>{"hello"});

    // After a disable, the callback sets the probe's logger back to 0.
    EXPECT_EQ(tracing.Disable(0, 0xAB12), static_cast<ULONG>(ERROR_SUCCESS));
    enabled(&logger, &level, &flags);
    EXPECT_EQ(logger, 0u);
    // The probe's callback refuses other request codes with ERROR_INVALID_PARAMETER, and that
    // result is expected back unchanged.
    EXPECT_EQ(tracing.Request(0, WMI_GET_ALL_DATA, 0xAB12), static_cast<ULONG>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(tracing.Request(5, WMI_ENABLE_EVENTS, 0xAB12), static_cast<ULONG>(ERROR_INVALID_HANDLE))
        << "no such registration";

    // Nothing is unregistered before the unload, because the probe unregisters only when it
    // detaches from the process.
    EXPECT_TRUE(tracing.Unregistrations().empty());
    ASSERT_TRUE(lib->Unload());
    // Told of the unload after Unload, and then the registration's handle is expected among the
    // unregistrations.
    tracing.ModuleUnloaded();
    EXPECT_EQ(tracing.Unregistrations(), std::vector<TRACEHANDLE>{registrations[0].handle});
}

// A registration refused with ERROR_NO_SYSTEM_RESOURCES is still recorded with that result. The
// probe keeps 0, enabling that registration is expected to fail, and detach has nothing to
// unregister.
TEST(TracingReplacement, ARefusedRegistrationGivesNoHandle) {
    wbfhost::SimulatedTracing tracing;
    tracing.FailRegistrations(ERROR_NO_SYSTEM_RESOURCES);
    auto lib =
        wbfhost::AdapterLibrary::LoadPrivateCopy(L"trace_probe.dll", [&](HMODULE module) { tracing.Install(module); });
    ASSERT_NE(lib->Module(), nullptr) << lib->LoadError();
    ASSERT_EQ(tracing.Registrations().size(), 1u);
    EXPECT_EQ(tracing.Registrations()[0].result, static_cast<ULONG>(ERROR_NO_SYSTEM_RESOURCES));
    EXPECT_EQ(Bind<RegistrationFn>(lib->Module(), "ProbeRegistration")(), 0u);
    EXPECT_EQ(tracing.Enable(0, 0xAB12, 4, 0x2), static_cast<ULONG>(ERROR_INVALID_HANDLE));
    ASSERT_TRUE(lib->Unload());
    tracing.ModuleUnloaded();
    EXPECT_TRUE(tracing.Unregistrations().empty());
}

// Loaded without the hook, the copy registers with the system itself: nothing is seen.
TEST(TracingReplacement, WithoutTheHookTheSystemIsCalled) {
    wbfhost::SimulatedTracing tracing;
    // Loaded with no hook, so the probe's calls go to the system.
    auto lib = wbfhost::AdapterLibrary::LoadPrivateCopy(L"trace_probe.dll");
    ASSERT_NE(lib->Module(), nullptr) << lib->LoadError();
    EXPECT_TRUE(tracing.Registrations().empty());
    ASSERT_TRUE(lib->Unload());
    EXPECT_TRUE(tracing.Unregistrations().empty());
}

}  // namespace
}  // namespace wbfhost
