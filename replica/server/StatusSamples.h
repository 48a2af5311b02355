#pragma once
// Sample data of the replica status pages GB301, GB307, GB309 (declaration kind, keyed by the
// declaration number) and GB321 (air waybill kind, keyed by the MAWB number). Every sample
// states the AppWay and RLDate that the status dialog's interpretation derives from all of its
// rows when the caller gave neither; replica/README.md tabulates them.

#include "Json.h"

#include <optional>
#include <string>
#include <vector>

namespace replica {

enum class SampleKind {
    Declaration, // GB301, GB307, GB309: cells [sequence, "YYYY/MM/DD HH:MM:SS", status, handler/remark]
    AirWaybill,  // GB321: cells [date "YYYY/MM/DD", time "HH:MM:SS", status, remark]
};

using Row = std::vector<std::string>;

struct StatusSample {
    SampleKind kind = SampleKind::Declaration;
    std::string key;     // declaration number or MAWB number
    std::string summary; // what the sample is for (documentation)
    // The interpretation's outcome with empty caller values: nullopt = the rows set nothing, so
    // the caller's value stays; a value (possibly empty) = what the rows set.
    std::optional<std::string> expectedAppWay;
    std::optional<std::string> expectedRLDate;
    std::vector<Row> rows;
};

// A GB309 S/O-variant query (vessel registration + S/O number) that names a declaration sample.
struct SoAlias {
    std::string vslRegNo;
    std::string soNo;
    std::string declNo;
};

const std::vector<StatusSample> &statusSamples();
const std::vector<SoAlias> &soAliases();

// Keys compare after trimming and upper-casing; nullptr when there is no such sample.
const StatusSample *findStatusSample(SampleKind kind, const std::string &key);
const StatusSample *findSoSample(const std::string &vslRegNo, const std::string &soNo);

// Grid column titles of the kind.
std::vector<std::string> statusColumns(SampleKind kind);

// Normalised lookup key: trimmed of blanks, ASCII letters upper-cased.
std::string normaliseKey(const std::string &key);

// The samples as /api/samples answers them: samples[] and soAliases[].
Json statusSamplesJson();

// The sample table as Markdown (replica/README.md), for `tovrin-replica --samples-markdown`.
std::string samplesMarkdown();

} // namespace replica
