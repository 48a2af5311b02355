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

// A column the status grid can show: its name in a columns= list, the header text of the designed
// grid (a header row in the body table), and Kendo's data-field and data-title. The designed four
// come first, in their order; then columns a site may add.
struct StatusColumn {
    std::string name;
    std::string text;
    std::string field;
    std::string title;
};
const std::vector<StatusColumn> &statusColumnSet(SampleKind kind);

// The columns a columns= list names ("seq,office,time,status,note"), as indices into
// statusColumnSet; empty text gives the designed four. A name may stand twice. nullopt when the
// list names a column the kind does not have, or none.
std::optional<std::vector<size_t>> statusLayout(SampleKind kind, const std::string &list);

// A designed row's cells in that layout (an added column gets its own text).
Row arrangedRow(SampleKind kind, const Row &designed, const std::vector<size_t> &layout);

// Normalised lookup key: trimmed of blanks, ASCII letters upper-cased.
std::string normaliseKey(const std::string &key);

// The samples as /api/samples answers them: samples[] and soAliases[].
Json statusSamplesJson();

// The sample table as Markdown (replica/README.md), for `tovrin-replica --samples-markdown`.
std::string samplesMarkdown();

} // namespace replica
