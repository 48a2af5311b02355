#pragma once
// Sample data of the sea-freight database pages (manifest with its containers, vessel
// registration) and of the trade bureau's company basic-data page. Every sample carries the
// texts its page shows; replica/README.md tabulates them and `--samples-json` prints them with
// the values a dialog reads back.

#include "Json.h"

#include <string>
#include <utility>
#include <vector>

namespace replica {

// An element id (or a label) and the text the page shows in it.
using Field = std::pair<std::string, std::string>;
using Row = std::vector<std::string>;

// ---- manifest (/DBQ/manifest/import2) ----

struct ManifestSample {
    std::string vslRegNo; // as the page shows it
    std::string mftNo;    // as the page shows it
    std::string summary;
    // Result cells in page order: mawb, hawb, importDate, vslSign, packUnit, packDesc, shipName,
    // voyagNo, imoNo, mawbStorWareCd. A sample without a house bill has no "hawb".
    std::vector<Field> fields;
    std::vector<Row> containers; // [running number, container, type/size, seal, load]
};

const std::vector<ManifestSample> &manifestSamples();
// Compared without case, blanks and hyphens; nullptr when unknown. A master or house bill
// number given narrows it: the manifest must hold that bill (compared the same way).
const ManifestSample *findManifest(const std::string &vslRegNo, const std::string &mftNo,
                                   const std::string &mawb = {}, const std::string &hawb = {});
std::vector<std::string> containerColumns();
std::string manifestFieldLabel(const std::string &id);
constexpr int kContainerPageSize = 10;

// ---- vessel registration (/DBQ/vesselRegister) ----

struct VesselSample {
    std::string regKey;      // registration code it answers to (by code), "" for none
    std::string shipNameKey; // ship name and voyage it answers to (by name), "" for none
    std::string voyageKey;
    // Other names the database finds the call by (with voyageKey): its page then shows the ship's
    // own name, so a dialog that asked by one of these is not shown the call it asked for.
    std::vector<std::string> otherShipNames;
    std::string summary;
    // transTypeCd, shipCoCd, shipName, voyageNo, voyageFlightNo, vslSign, wharfCd, imoNo, vslRegNo
    std::vector<Field> fields;
    // What the unprefixed block still shows after a search by name: an earlier call of the ship.
    std::vector<Field> stale;
};

const std::vector<VesselSample> &vesselSamples();
// Codes compared without case and blanks; ship names and voyages without case and blanks too.
const VesselSample *findVesselByCode(const std::string &code);
const VesselSample *findVesselByShip(const std::string &shipName, const std::string &voyage);
// Whether the page shows the call that was asked for by this code (compared as findVesselByCode
// compares): a dialog writes its values only then.
bool showsAskedCode(const VesselSample &s, const std::string &code);
std::string vesselFieldLabel(const std::string &id);

// ---- company basic data (/fb/web/queryBasicf.do) ----

struct CompanySample {
    std::string banNo;
    std::string summary;
    std::vector<Field> rows;  // label, value: the rows of table t1, in order (may be none)
    std::vector<Field> extra; // more data the basic-data popup shows
    // Shown only by the pop-up layout (layout=popup); may be empty.
    std::string oldCName, oldEName, website;
};

const std::vector<CompanySample> &companySamples();
const CompanySample *findCompany(const std::string &banNo);

// The text of the row that extraRow=LABEL puts above the Chinese name (t1 and the pop-up).
extern const char *const kExtraRowText;

// The result section of the company page (HTML), for a number that was asked for; with
// lateValues the table's value cells are empty (the page fills them later); with extraRow a row
// of that label comes before the Chinese name's row.
std::string companyResultHtml(const std::string &banNo, bool lateValues = false, const std::string &extraRow = {});

// ---- the company page's pop-up layout (layout=popup), as the live page is today ----

// A value cell of the pop-up's table: its id ("" for a product row), label and text.
struct PopBasicCell {
    std::string id;
    std::string label;
    std::string text;
};

// The pop-up's cells for a company in row order: the 17 cells with ids, then one product row
// per business item. None for a company without data.
std::vector<PopBasicCell> companyPopBasic(const CompanySample &s);

// Label variants of the pop-up as clients have seen them.
struct PopBasicLabels {
    bool blank = false;       // "電話號碼 1", "電話號碼 2"
    bool alternative = false; // "廠商原中文名稱", "廠商網址"
    std::string extraRow;     // a row of this label above the Chinese name ("" for none)
};

// The rows of the pop-up's table as the page holds them before any call: labels and empty
// value cells (an id and a span each).
std::string popBasicRowsHtml(const PopBasicLabels &labels);
// The query's answer of the pop-up layout: "符合查詢結果共 N 筆" and the list in #listContainer
// ("" for an unknown number: the page shows "查無資料" instead).
std::string companyListHtml(const std::string &banNo);

// Every sample of every lookup, the status samples included, with what a dialog reads back
// (`--samples-json`, /api/lookupSamples).
Json allSamplesJson();
// The README's tables of these lookups (`--samples-markdown`).
std::string lookupSamplesMarkdown();

} // namespace replica
