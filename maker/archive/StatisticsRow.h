#pragma once

#include <string_view>

// What the statistics read of one request (maker/statistics/), as the archive holds it: UTF-8
// texts, dates in UTC ISO 8601, none of them copied. Empty for a value the archive lacks.
struct StatisticsRow {
    std::string_view sent;
    std::string_view model;
    std::string_view province;
    std::string_view purpose;
    std::string_view companyKind;
    bool hasProgress = false; // the request has its follow-up row; the three below are its
    int state = 0;            // RequestState's number
    std::string_view arrived;
    std::string_view firstContact;
};
