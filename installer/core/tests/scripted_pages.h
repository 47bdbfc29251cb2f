// Wizard pages that answer from a script, in order, and note what they were shown.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "installer/core/setup_flows.h"

namespace perivox::test {

// Pages answer from `results` in order and fall back to kPageOk once it runs out. Each override
// first records what it was passed, so tests can assert on the page's inputs.
struct ScriptedPages : WizardPages {
    std::deque<int> results;
    bool custom = false;
    std::int32_t choice = 0;
    std::vector<std::string> shown;
    bool singleFeature = false, simpleMode = false, modifyMode = false;
    std::wstring name, oldVersion, newVersion;
    std::uint32_t licenseSize = 0;

    // The page is noted in `shown` before it answers, so a cancelled or failed page is still
    // listed.
    int Next(const char* page) {
        shown.push_back(page);
        if (results.empty()) return kPageOk;
        const int r = results.front();
        results.pop_front();
        return r;
    }
    int SimpleInstallWelcome(const std::wstring&, const std::wstring& n) override {
        name = n;
        return Next("welcome");
    }
    int LicenseAgreement(const std::wstring&, const char*, std::uint32_t size) override {
        licenseSize = size;
        return Next("license");
    }
    // The out-parameter is written before the answer, so the flow sees `custom`, or `choice` in
    // Maintenance, even when the page then cancels or fails.
    int SetupType(const std::wstring&, bool* customSelected) override {
        *customSelected = custom;
        return Next("setuptype");
    }
    int CustomProduct(const std::wstring&, CMsiProduct&, bool modify) override {
        modifyMode = modify;
        return Next("custom");
    }
    int UpdateProduct(const std::wstring&, const std::wstring& o, const std::wstring& n) override {
        oldVersion = o, newVersion = n;
        return Next("update");
    }
    int Maintenance(const std::wstring&, bool single, bool simple, std::int32_t* c) override {
        singleFeature = single, simpleMode = simple;
        *c = choice;
        return Next("maintenance");
    }
};

}  // namespace perivox::test
