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

// How the rows of a company table stand, for both layouts (page parameters): pages a little
// different from ours, as a site may write them.
struct RowShapes {
    bool formatCharacters = false;    // labelFormat=1: every label carries an invisible format character
    std::vector<std::string> swapped; // swapCells=A,B: those rows hold the value first, then the label
    std::vector<std::string> oneCell; // oneCell=A,B: those rows are one cell "label：value" across the table
    bool numberColumn = false;        // numberColumn=1: every labelled row begins with its running number
    bool headerRows = false;          // headerRow=1: a th row across the table on top, a one-cell row above the contacts
    bool twoBodies = false;           // twoBodies=1: the contacts (電話號碼1 on) in a second tbody
    bool emptyBody = false;           // emptyBody=1: an empty tbody before the rows
    std::string extraRow;             // extraRow=LABEL: a row of that label above the Chinese name ("" for none)
};
// The labels a list parameter names ("A,B", blanks around each dropped).
std::vector<std::string> labelList(const std::string &param);
// The invisible format characters labelFormat=1 puts into the labels, in turn (UTF-8).
const std::vector<std::string> &labelFormatCharacters();

// The result section of the company page (HTML), for a number that was asked for; with
// lateValues the table's value cells are empty (the page fills them later).
std::string companyResultHtml(const std::string &banNo, bool lateValues = false, const RowShapes &shapes = {});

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
};

// The bodies of the pop-up's table as the page holds them before any call: labels and value
// cells (an id and a span each), empty, or with shown's values (a company looked at before).
std::string popBasicBodiesHtml(const PopBasicLabels &labels, const RowShapes &shapes, const CompanySample *shown = nullptr);
// The query's answer of the pop-up layout: "符合查詢結果共 N 筆" and the list in #listContainer
// ("" for an unknown number: the page shows "查無資料" instead).
std::string companyListHtml(const std::string &banNo);

// Every sample of every lookup, the status samples included, with what a dialog reads back
// (`--samples-json`, /api/lookupSamples).
Json allSamplesJson();
// The README's tables of these lookups (`--samples-markdown`).
std::string lookupSamplesMarkdown();

} // namespace replica
