// SPDX-License-Identifier: GPL-3.0-or-later
// The eleven firmware modules of a 1.29 brick, in the order the module search returns them, each
// with its IO map (kept as bytes, so READ IO MAP and WRITE IO MAP act on real storage), and the
// single module-search cursor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nxtsim {

struct FirmwareModule {
    std::string name;
    uint32_t moduleId;
    uint32_t moduleSizeBytes;  // the firmware reports 0 for every module
    std::vector<uint8_t> ioMap;
};

class FirmwareModules {
public:
    FirmwareModules();

    const std::vector<FirmwareModule>& all() const { return modules_; }
    FirmwareModule* byId(uint32_t moduleId);
    // The UI module's battery fields as its IO map holds them: the voltage in mV and whether the
    // rechargeable pack is fitted.
    void setUiBattery(uint16_t millivolts, bool rechargeable);

    // REQUEST FIRST MODULE: nullptr when none matches; the search is open either way.
    bool searchOpen() const { return search_.has_value(); }
    const FirmwareModule* first(const std::string& pattern);
    const FirmwareModule* next();  // nullptr at the end or without a search; the search stays open
    void closeSearch() { search_.reset(); }

private:
    struct Search {
        std::string pattern;
        size_t nextIndex;
    };
    const FirmwareModule* advance();

    std::vector<FirmwareModule> modules_;
    std::optional<Search> search_;
};

}  // namespace nxtsim
