#include "LookupSamples.h"

#include "StatusSamples.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

namespace replica {
namespace {

std::string upperNoBlanks(const std::string &s, bool dropHyphens)
{
    std::string out;
    for (unsigned char c : s) {
        if (c <= ' ' || (dropHyphens && c == '-'))
            continue;
        out += static_cast<char>(std::toupper(c));
    }
    return out;
}

std::string htmlEscape(const std::string &s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string markdownCell(const std::string &s)
{
    std::string out;
    for (char c : s) {
        if (c == '|')
            out += "\\|";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

// ---- containers ----------------------------------------------------------------------------

// ISO 6346 check digit: letters count 10.. skipping multiples of 11, weights 2^position.
int checkDigit(const std::string &first10)
{
    long sum = 0;
    for (size_t i = 0; i < first10.size(); ++i) {
        const char c = first10[i];
        int v;
        if (c >= '0' && c <= '9') {
            v = c - '0';
        } else {
            v = 10;
            for (char l = 'A'; l < c; ++l) {
                ++v;
                if (v % 11 == 0)
                    ++v;
            }
        }
        sum += static_cast<long>(v) << i;
    }
    return static_cast<int>(sum % 11 % 10);
}

std::string containerNumber(const std::string &owner, long serial)
{
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06ld", serial % 1000000);
    const std::string head = owner + digits;
    return head + std::to_string(checkDigit(head));
}

// n rows of a manifest's container list; `seed` keeps the samples' numbers apart.
std::vector<Row> containerRows(int n, int seed)
{
    static const char *owners[] = {"TGHU", "EGHU", "TCNU", "MSKU", "OOLU", "CSNU"};
    static const char *types[] = {"40HC", "20GP", "40GP", "45HC", "20RF"};
    std::vector<Row> rows;
    for (int i = 0; i < n; ++i) {
        const long serial = 100000 + (seed * 7919L + i * 104729L) % 900000;
        char seal[16];
        std::snprintf(seal, sizeof seal, "SL%07ld", (seed * 31L + i * 7793L) % 10000000);
        rows.push_back({std::to_string(i + 1), containerNumber(owners[(seed + i) % 6], serial), types[(i * 3 + seed) % 5],
                        seal, i % 4 == 3 ? "併櫃" : "整櫃"});
    }
    return rows;
}

std::vector<Field> manifestFields(const std::string &mawb, const std::string &hawb, const std::string &date,
                                  const std::string &vslSign, const std::string &packUnit,
                                  const std::string &packDesc, const std::string &shipName,
                                  const std::string &voyage, const std::string &imo, const std::string &ware)
{
    std::vector<Field> f = {{"mawb", mawb}};
    if (!hawb.empty())
        f.push_back({"hawb", hawb});
    f.insert(f.end(), {{"importDate", date},
                       {"vslSign", vslSign},
                       {"packUnit", packUnit},
                       {"packDesc", packDesc},
                       {"shipName", shipName},
                       {"voyagNo", voyage},
                       {"imoNo", imo},
                       {"mawbStorWareCd", ware}});
    return f;
}

std::vector<ManifestSample> buildManifests()
{
    std::vector<ManifestSample> out;
    auto add = [&](std::string vsl, std::string mft, std::string summary, std::vector<Field> fields, int containers,
                   int seed) {
        out.push_back({std::move(vsl), std::move(mft), std::move(summary), std::move(fields),
                       containerRows(containers, seed)});
    };
    auto everAce = [](const std::string &mawb, const std::string &hawb, const std::string &date,
                      const std::string &unit, const std::string &desc) {
        return manifestFields(mawb, hawb, date, "9V7987", unit, desc, "EVER ACE", "0124E", "9893890", "C2005");
    };
    add("KHH2401", "M0000", "0 櫃：散裝貨物，貨櫃表無資料（0 - 0 共 0 條）",
        everAce("EGLV140400000", "KHHB0000", "2024/03/04", "BLK", "散裝鋼捲"), 0, 1);
    add("KHH2401", "M0001", "1 櫃：一頁一列", everAce("EGLV140400001", "KHHB0001", "2024/03/04", "CTN", "電子零件"),
        1, 2);
    add("KHH2401", "M0010", "10 櫃：剛好一頁，無翻頁",
        everAce("EGLV140400010", "KHHB0010", "2024/03/04", "PLT", "機械零件"), 10, 3);
    {
        add("KHH2401", "M0011", "11 櫃：翻一頁，第 2 頁第 1 列序號 11；第 7 列封條號碼空白",
            everAce("EGLV140400011", "KHHB0011", "2024/03/04", "CTN", "塑膠原料"), 11, 4);
        out.back().containers[6][3].clear();
    }
    add("KHH2401", "M0025",
        "25 櫃：三頁（10、10、5）；欄位值含 tab、雙引號、|、=、反斜線及中文",
        manifestFields("EGLV140400025", "HB-25|A=1", "2024/03/25", "BPOK", "PKG",
                       "木箱\"CRATE\"\t附件=2|共3件\\含托盤", "長榮\"海\"輪 EVER\tGLORY", "0025E", "9811000",
                       "C2005 高雄港第五貨櫃中心"),
        25, 5);
    add("KHH2401", "M1000", "1000 櫃：100 頁", everAce("EGLV140401000", "KHHB1000", "2024/03/05", "CTN", "成衣"),
        1000, 6);
    add("KEL2402", "M0003", "3 櫃：無分提單（沒有 hawb 儲存格）",
        manifestFields("ONEY240200003", "", "2024/04/02", "3FQL8", "DRM", "化學品（非危險品）", "ONE HARMONY",
                       "0042N", "9741424", "K1203"),
        3, 7);
    add("TXG-2403", "M0004", "2 櫃：頁面顯示的號碼與輸入不同（輸入 txg2403 / m0004，頁面顯示 TXG-2403 / M0004）",
        manifestFields("WHLC240300004", "TXGB0004", "2024/05/14", "VRDK7", "CTN", "家具", "WAN HAI 316", "S118",
                       "9332262", "T0401"),
        2, 8);
    add("KHH2401", "M0073", "73 櫃：10 列一頁時八頁（最後一頁 3 列），50 列一頁時兩頁",
        everAce("EGLV140400073", "KHHB0073", "2024/03/06", "CTN", "家用電器"), 73, 9);
    return out;
}

// ---- vessels -------------------------------------------------------------------------------

std::vector<Field> vesselFields(const std::string &trans, const std::string &shipCo, const std::string &ship,
                                const std::string &voyageNo, const std::string &voyageFlightNo,
                                const std::string &sign, const std::string &wharf, const std::string &imo,
                                const std::string &reg)
{
    return {{"transTypeCd", trans}, {"shipCoCd", shipCo}, {"shipName", ship},
            {"voyageNo", voyageNo}, {"voyageFlightNo", voyageFlightNo}, {"vslSign", sign},
            {"wharfCd", wharf},     {"imoNo", imo},         {"vslRegNo", reg}};
}

std::vector<VesselSample> buildVessels()
{
    std::vector<VesselSample> out;
    out.push_back({.regKey = "KHH2401",
                   .shipNameKey = "EVER ACE",
                   .voyageKey = "0124E",
                   .summary = "海運；依掛號或依船名 EVER ACE／航次 0124E 皆可查得",
                   .fields = vesselFields("海", "EGL", "EVER ACE", "0125W", "0124E", "9V7987", "KHH070", "9893890",
                                          "KHH2401"),
                   .stale = vesselFields("海", "EGL", "EVER ACE", "0098W", "0097E", "9V7987", "KHH068", "9893890",
                                         "KHH2318")});
    out.push_back({.regKey = "TPE2402",
                   .summary = "空運；imoNo 空白",
                   .fields = vesselFields("空", "CAL", "CHINA AIRLINES", "CI5102", "CI5101", "B18701", "TPE", "",
                                          "TPE2402")});
    out.push_back({.regKey = "KEL2403",
                   .summary = "頁面顯示的掛號（KEL2403R）與查詢的（KEL2403）不同：不是所查詢的船次，不寫入",
                   .fields = vesselFields("海", "YML", "YM WELLNESS", "0210S", "0209N", "9HA4521", "KEL011", "9462718",
                                          "KEL2403R")});
    out.push_back({.regKey = "MZG2404",
                   .summary = "運輸方式「陸」：既非海也非空",
                   .fields = vesselFields("陸", "TWL", "金門快輪", "0501", "0501", "MZG01", "MZG002", "", "MZG2404")});
    // The ship's name holds a tab where a caller writes a blank; the database also finds the call
    // by the short name, and its page then shows the full one.
    out.push_back({.regKey = "TXG2405",
                   .shipNameKey = "立榮\"海峽\"輪 UNI STRAIT",
                   .voyageKey = "2406N",
                   .otherShipNames = {"立榮海峽"},
                   .summary = "欄位值含雙引號、tab 及中文；依掛號或依船名 立榮\"海峽\"輪 UNI STRAIT／航次 2406N；"
                              "依船名 立榮海峽 亦可查得，但頁面顯示的船名與查詢的不同，不寫入",
                   .fields = vesselFields("海", "長榮海運", "立榮\"海峽\"輪\tUNI STRAIT", "2407\"S\"", "2406N", "BKUS",
                                          "臺中港 #26\t碼頭", "9202522", "TXG2405"),
                   .stale = vesselFields("海", "長榮海運", "立榮海峽輪", "2311S", "2310N", "BKUS", "臺中港 #14", "9202522",
                                         "TXG2331")});
    {
        // A call whose berth is not assigned yet: the page has no wharfCd cell.
        VesselSample s{.regKey = "KHH2406",
                       .summary = "碼頭尚未指定：頁面沒有 wharfCd 儲存格",
                       .fields = vesselFields("海", "WHL", "WAN HAI 288", "0611S", "0610N", "3EZA9", "", "9483267",
                                              "KHH2406")};
        s.fields.erase(std::remove_if(s.fields.begin(), s.fields.end(), [](const Field &f) { return f.first == "wharfCd"; }),
                       s.fields.end());
        out.push_back(std::move(s));
    }
    return out;
}

// ---- companies -----------------------------------------------------------------------------

const std::vector<std::string> &companyLabels()
{
    static const std::vector<std::string> labels = {
        "統一編號", "登記現況", "核發日期", "廠商中文名稱", "廠商英文名稱", "中文營業地址", "英文營業地址", "代表人",
        "電話號碼1", "電話號碼2", "傳真號碼", "進口資格", "出口資格", "原登記日期", "電子信箱"};
    return labels;
}

std::vector<Field> companyRows(const std::vector<std::string> &values)
{
    std::vector<Field> rows;
    for (size_t i = 0; i < values.size(); ++i)
        rows.push_back({companyLabels()[i], values[i]});
    return rows;
}

std::vector<CompanySample> buildCompanies()
{
    std::vector<CompanySample> out;
    out.push_back({"90000015", "15 列：全部欄位",
                   companyRows({"90000015", "核准設立", "2015/06/01", "範例國際貿易股份有限公司",
                                "SAMPLE INTERNATIONAL TRADING CO., LTD.", "臺北市中正區重慶南路一段 122 號",
                                "No. 122, Sec. 1, Chongqing S. Rd., Zhongzheng Dist., Taipei City", "林大同",
                                "02-2345-6789", "02-2345-6790", "02-2345-6791", "有", "有", "1998/03/12",
                                "trade@sample-intl.example"}),
                   {{"資本額", "新臺幣 50,000,000 元"}, {"營業項目", "F401010 國際貿易業"}},
                   "範例貿易有限公司", "SAMPLE TRADING CO., LTD.", "https://www.sample-intl.example"});
    out.push_back({"90000011", "11 列：到傳真號碼為止（沒有電子信箱列）",
                   companyRows({"90000011", "核准設立", "2019/11/20", "小港報關行有限公司",
                                "SIAOGANG CUSTOMS BROKER CO., LTD.", "高雄市小港區中山四路 2 號",
                                "No. 2, Zhongshan 4th Rd., Xiaogang Dist., Kaohsiung City", "陳美玲", "07-801-2345",
                                "", "07-801-2346"}),
                   {{"資本額", "新臺幣 5,000,000 元"}}, "", "", ""});
    out.push_back({"90000000", "t1 有表頭但表身沒有任何列", {}, {}, "", "", ""});
    out.push_back({"90000022", "欄位值含換行、雙引號及中文（15 列）",
                   companyRows({"90000022", "核准設立", "2021/02/03", "\"好運\"國際貿易有限公司",
                                "LUCKY \"GOOD\" TRADING CO., LTD.", "臺北市大安區忠孝東路四段 1 號\n3 樓之 1",
                                "3F.-1, No. 1, Sec. 4, Zhongxiao E. Rd.,\nDa'an Dist., Taipei City", "王\"小明\"",
                                "02-2700-0001 #12", "0912-345-678", "02-2700-0002", "有", "無", "2021/02/03",
                                "info@lucky-good.example"}),
                   {{"資本額", "新臺幣 1,000,000 元"}, {"營業項目", "F401010 國際貿易業\nF106010 五金批發業"}},
                   "好運\"商行\"", "", "https://lucky-good.example/?a=1&b=\"2\""});
    return out;
}

// A field list as JSON: the element id (or label), the text shown and what a dialog reads back.
Json fieldsJson(const std::vector<Field> &fields, const char *name)
{
    Json arr = Json::array();
    for (const auto &f : fields)
        arr.push_back(Json{{name, f.first}, {"text", f.second}, {"readBack", readBackText(f.second)}});
    return arr;
}

std::string valueOf(const std::vector<Field> &fields, const std::string &id)
{
    for (const auto &f : fields)
        if (f.first == id)
            return f.second;
    return std::string();
}

// ---- what the dialogs write back, from the page's texts -------------------------------------

// The manifest dialog's container list: each row's text after its running number and tab,
// tabs escaped, joined by "||".
std::string containerListText(const std::vector<Row> &rows)
{
    std::string out;
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string text;
        for (size_t c = 1; c < rows[i].size(); ++c) {
            if (c > 1)
                text += '\t';
            text += rows[i][c];
        }
        if (i)
            out += "||";
        out += readBackText(text);
    }
    return out;
}

bool hasField(const std::vector<Field> &fields, const std::string &id)
{
    return std::any_of(fields.begin(), fields.end(), [&id](const Field &f) { return f.first == id; });
}

Json manifestExpected(const ManifestSample &s)
{
    if (valueOf(s.fields, "hawb").empty())
        return nullptr; // the harvest never completes without a house bill cell
    static const std::vector<std::pair<const char *, const char *>> keys = {
        {"RegCode", "vslRegNo"}, {"Manifest", "mftNo"},      {"EY88_16006", "mawb"},     {"16008", "hawb"},
        {"EY37_16028", "importDate"}, {"EY95_16060", "vslSign"}, {"EZ04_16066", "packUnit"}, {"16082", "packDesc"},
        {"16054", "shipName"}, {"16056", "voyagNo"},   {"16055", "imoNo"},       {"16030", "mawbStorWareCd"}};
    Json e;
    for (const auto &k : keys) {
        const std::string id = k.second;
        const std::string text = id == "vslRegNo" ? s.vslRegNo : id == "mftNo" ? s.mftNo : valueOf(s.fields, id);
        e[k.first] = readBackText(text);
    }
    e["Container"] = containerListText(s.containers);
    return e;
}

Json vesselExpected(const VesselSample &s)
{
    // Asked by its code: a page that shows another call's code is not the asked call.
    if (!showsAskedCode(s, s.regKey))
        return nullptr;
    const std::string trans = valueOf(s.fields, "transTypeCd");
    if (trans != "海" && trans != "空")
        return nullptr; // the dialog refuses the result ("無預期結果，請重試")
    static const std::vector<std::pair<const char *, const char *>> keys = {
        {"RegCode", "vslRegNo"}, {"VesselNo", "shipCoCd"}, {"VesselName", "shipName"}, {"VoyageNo", "voyageFlightNo"},
        {"ExVoyageNo", "voyageNo"}, {"VCode", "vslSign"}, {"IMONo", "imoNo"},           {"StockCode", "wharfCd"}};
    Json e;
    for (const auto &k : keys) {
        if (!hasField(s.fields, k.second))
            return nullptr; // a missing cell: the dialog names it and writes nothing
        e[k.first] = readBackText(valueOf(s.fields, k.second));
    }
    return e;
}

std::string trimControls(const std::string &s)
{
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

Json companyExpected(const CompanySample &s)
{
    if (s.rows.empty())
        return nullptr; // nothing to read: "確 定" stays disabled
    static const std::vector<std::pair<const char *, size_t>> keys = {
        {"CName", 3}, {"EName", 4},  {"Boss", 7},   {"CAddress", 5}, {"EAddress", 6},
        {"TelNo1", 8}, {"TelNo2", 9}, {"FaxNo", 10}, {"EMail", 14}};
    Json e;
    for (const auto &k : keys)
        e[k.first] = k.second < s.rows.size() ? trimControls(readBackText(s.rows[k.second].second)) : std::string();
    return e;
}

} // namespace

// ---- manifest ----

const std::vector<ManifestSample> &manifestSamples()
{
    static const std::vector<ManifestSample> samples = buildManifests();
    return samples;
}

const ManifestSample *findManifest(const std::string &vslRegNo, const std::string &mftNo, const std::string &mawb,
                                   const std::string &hawb)
{
    const std::string v = upperNoBlanks(vslRegNo, true), m = upperNoBlanks(mftNo, true);
    if (v.empty() || m.empty())
        return nullptr;
    auto holds = [](const ManifestSample &s, const char *id, const std::string &bill) {
        return upperNoBlanks(bill, true).empty() || upperNoBlanks(valueOf(s.fields, id), true) == upperNoBlanks(bill, true);
    };
    for (const auto &s : manifestSamples())
        if (upperNoBlanks(s.vslRegNo, true) == v && upperNoBlanks(s.mftNo, true) == m && holds(s, "mawb", mawb)
            && holds(s, "hawb", hawb))
            return &s;
    return nullptr;
}

std::vector<std::string> containerColumns()
{
    return {"序號", "貨櫃號碼", "櫃型尺寸", "封條號碼", "裝載方式"};
}

std::string manifestFieldLabel(const std::string &id)
{
    static const std::map<std::string, std::string> labels = {
        {"vslRegNo", "船舶掛號"}, {"mftNo", "艙單號碼"},     {"mawb", "主提單號碼"},   {"hawb", "分提單號碼"},
        {"importDate", "進口日期"}, {"vslSign", "船舶呼號"}, {"packUnit", "包裝單位"}, {"packDesc", "包裝說明"},
        {"shipName", "船名"},       {"voyagNo", "航次"},     {"imoNo", "IMO 號碼"},   {"mawbStorWareCd", "主艙單卸存地點"}};
    const auto it = labels.find(id);
    return it == labels.end() ? id : it->second;
}

// ---- vessels ----

const std::vector<VesselSample> &vesselSamples()
{
    static const std::vector<VesselSample> samples = buildVessels();
    return samples;
}

const VesselSample *findVesselByCode(const std::string &code)
{
    const std::string k = upperNoBlanks(code, false);
    if (k.empty())
        return nullptr;
    for (const auto &s : vesselSamples())
        if (!s.regKey.empty() && s.regKey == k)
            return &s;
    return nullptr;
}

const VesselSample *findVesselByShip(const std::string &shipName, const std::string &voyage)
{
    const std::string n = upperNoBlanks(shipName, false), v = upperNoBlanks(voyage, false);
    if (n.empty())
        return nullptr;
    for (const auto &s : vesselSamples()) {
        if (s.shipNameKey.empty() || upperNoBlanks(s.voyageKey, false) != v)
            continue;
        if (upperNoBlanks(s.shipNameKey, false) == n)
            return &s;
        for (const auto &other : s.otherShipNames)
            if (upperNoBlanks(other, false) == n)
                return &s;
    }
    return nullptr;
}

bool showsAskedCode(const VesselSample &s, const std::string &code)
{
    return upperNoBlanks(valueOf(s.fields, "vslRegNo"), false) == upperNoBlanks(code, false);
}

std::string vesselFieldLabel(const std::string &id)
{
    static const std::map<std::string, std::string> labels = {
        {"transTypeCd", "運輸方式"}, {"shipCoCd", "船(機)代碼"}, {"shipName", "船(機)名"},
        {"voyageNo", "出口航次"},    {"voyageFlightNo", "進口航次"}, {"vslSign", "船舶呼號"},
        {"wharfCd", "碼頭代碼"},     {"imoNo", "IMO 號碼"},          {"vslRegNo", "船舶掛號"}};
    const auto it = labels.find(id);
    return it == labels.end() ? id : it->second;
}

// ---- companies ----

const std::vector<CompanySample> &companySamples()
{
    static const std::vector<CompanySample> samples = buildCompanies();
    return samples;
}

const CompanySample *findCompany(const std::string &banNo)
{
    const std::string k = upperNoBlanks(banNo, false);
    for (const auto &s : companySamples())
        if (s.banNo == k)
            return &s;
    return nullptr;
}

const char *const kExtraRowText = "新增欄位內容";

std::string companyResultHtml(const std::string &banNo, bool lateValues, const std::string &extraRow)
{
    std::string h = "<section class=\"sw-panel\" id=\"fbResult\">\n<h2>廠商基本資料</h2>\n";
    const CompanySample *s = findCompany(banNo);
    if (!s) {
        h += "<p id=\"noData\" class=\"sw-empty-line\">查無資料（統一編號 " + htmlEscape(trimControls(banNo)) +
             "）</p>\n</section>\n";
        return h;
    }
    h += "<p class=\"fb-more\"><a href=\"#\" id=\"showPopBasic\" data-ban=\"" + s->banNo +
         "\">詳細基本資料</a></p>\n";
    h += "<table id=\"t1\" class=\"sw-table fb-table\">\n<thead><tr><th>欄位</th><th>內容</th></tr></thead>\n<tbody>";
    for (const auto &r : s->rows) {
        // A site that adds a row above the values (its value is there at once, late values or not).
        if (!extraRow.empty() && r.first == companyLabels()[3])
            h += "\n<tr data-extra-row=\"\"><td class=\"fb-label\">" + htmlEscape(extraRow) + "</td><td>" +
                 std::string(kExtraRowText) + "</td></tr>";
        std::string value = lateValues ? std::string() : htmlEscape(r.second);
        for (size_t p = value.find('\n'); p != std::string::npos; p = value.find('\n', p + 4))
            value.replace(p, 1, "<br>");
        h += "\n<tr><td class=\"fb-label\">" + htmlEscape(r.first) + "</td><td>" + value + "</td></tr>";
    }
    h += "\n</tbody>\n</table>\n</section>\n";
    return h;
}

namespace {

struct PopBasicSlot {
    const char *id;
    const char *label;
    int row; // the t1 row that holds the same value; -1: oldCName, -2: oldEName, -3: website
};

// The pop-up's value cells in row order, and where each value comes from.
const std::vector<PopBasicSlot> &popBasicSlots()
{
    static const std::vector<PopBasicSlot> slots = {
        {"banNoM", "統一編號", 0},        {"issueDateM", "核發日期", 2},     {"regDateM", "原始登記日期", 13},
        {"cNameM", "廠商中文名稱", 3},    {"eNameM", "廠商英文名稱", 4},     {"cAdressM", "中文營業地址", 5},
        {"eAdressM", "英文營業地址", 6},  {"regNameM", "代表人", 7},         {"tel1M", "電話號碼1", 8},
        {"tel2M", "電話號碼2", 9},        {"faxM", "傳真號碼", 10},          {"oldCNameM", "原中文名稱", -1},
        {"oldENameM", "原英文名稱", -2},  {"urlM", "網站", -3},              {"emailM", "電子信箱", 14},
        {"importM", "進口資格", 11},      {"exportM", "出口資格", 12}};
    return slots;
}

const char *const kProductLabel = "營業項目";

} // namespace

std::vector<PopBasicCell> companyPopBasic(const CompanySample &s)
{
    std::vector<PopBasicCell> cells;
    if (s.rows.empty())
        return cells;
    for (const auto &slot : popBasicSlots()) {
        std::string text;
        if (slot.row >= 0)
            text = static_cast<size_t>(slot.row) < s.rows.size() ? s.rows[static_cast<size_t>(slot.row)].second
                                                                 : std::string();
        else
            text = slot.row == -1 ? s.oldCName : slot.row == -2 ? s.oldEName : s.website;
        cells.push_back({slot.id, slot.label, text});
    }
    const std::string items = valueOf(s.extra, kProductLabel);
    for (size_t b = 0; !items.empty() && b <= items.size();) {
        size_t e = items.find('\n', b);
        if (e == std::string::npos)
            e = items.size();
        cells.push_back({std::string(), kProductLabel, items.substr(b, e - b)});
        b = e + 1;
    }
    return cells;
}

std::string popBasicRowsHtml(const PopBasicLabels &labels)
{
    std::string h;
    for (const auto &slot : popBasicSlots()) {
        std::string label = slot.label;
        if (labels.blank && (label == "電話號碼1" || label == "電話號碼2"))
            label.insert(label.size() - 1, " ");
        if (labels.alternative && label == "原中文名稱")
            label = "廠商原中文名稱";
        if (labels.alternative && label == "網站")
            label = "廠商網址";
        if (!labels.extraRow.empty() && std::string(slot.id) == "cNameM")
            h += "<tr><th scope=\"row\">" + htmlEscape(labels.extraRow) + "</th><td><span>" +
                 std::string(kExtraRowText) + "</span></td></tr>\n";
        h += "<tr><th scope=\"row\">" + htmlEscape(label) + "</th><td id=\"" + slot.id + "\"><span></span></td></tr>\n";
    }
    return h;
}

std::string companyListHtml(const std::string &banNo)
{
    const CompanySample *s = findCompany(banNo);
    if (!s)
        return std::string();
    auto cell = [](const std::string &text) {
        std::string v = htmlEscape(text);
        for (size_t p = v.find('\n'); p != std::string::npos; p = v.find('\n', p + 4))
            v.replace(p, 1, "<br>");
        return "<td class=\"align-middle\">" + v + "</td>";
    };
    const std::string name = s->rows.size() > 3 ? s->rows[3].second : std::string();
    const std::string address = s->rows.size() > 5 ? s->rows[5].second : std::string();
    std::string h = "<section class=\"sw-panel\" id=\"fbResult\">\n<p class=\"fb-count\">符合查詢結果共 1 筆</p>\n"
                    "<div id=\"listContainer\">\n<table class=\"table table-striped\">\n"
                    "<thead><tr><th>序號</th><th>統一編號</th><th>廠商名稱</th><th>營業地址</th></tr></thead>\n<tbody>\n<tr>";
    h += cell("1");
    // The number is one of the samples' (digits only): safe inside the call.
    h += "<td class=\"align-middle\"><a href=\"#\" onclick=\"kdbase_showPopBasic('" + s->banNo +
         "');return false;\">" + s->banNo + "</a></td>";
    h += cell(name) + cell(address) + "</tr>\n</tbody>\n</table>\n</div>\n</section>\n";
    return h;
}

// ---- listings ----

Json allSamplesJson()
{
    Json manifests = Json::array();
    for (const auto &s : manifestSamples()) {
        Json o;
        o["vslRegNo"] = s.vslRegNo;
        o["mftNo"] = s.mftNo;
        o["summary"] = s.summary;
        o["fields"] = fieldsJson(s.fields, "id");
        o["containers"] = s.containers.size();
        o["pagerText"] = s.containers.empty()
                             ? std::string("0 - 0 共 0 條")
                             : "1 - " + std::to_string(std::min<size_t>(s.containers.size(), kContainerPageSize)) +
                                   " 共 " + std::to_string(s.containers.size()) + " 條";
        Json rows = Json::array();
        for (const auto &r : s.containers)
            rows.push_back(r);
        o["containerRows"] = std::move(rows);
        o["expected"] = manifestExpected(s);
        manifests.push_back(std::move(o));
    }
    Json vessels = Json::array();
    for (const auto &s : vesselSamples()) {
        Json o;
        o["regKey"] = s.regKey.empty() ? Json(nullptr) : Json(s.regKey);
        o["shipName"] = s.shipNameKey.empty() ? Json(nullptr) : Json(s.shipNameKey);
        o["voyageFlightNo"] = s.shipNameKey.empty() ? Json(nullptr) : Json(s.voyageKey);
        o["otherShipNames"] = s.otherShipNames;
        o["summary"] = s.summary;
        o["fields"] = fieldsJson(s.fields, "id");
        o["staleAfterShipSearch"] = fieldsJson(s.stale, "id");
        o["expected"] = vesselExpected(s);
        vessels.push_back(std::move(o));
    }
    Json companies = Json::array();
    for (const auto &s : companySamples()) {
        Json o;
        o["banNo"] = s.banNo;
        o["summary"] = s.summary;
        o["rows"] = fieldsJson(s.rows, "label");
        o["popup"] = fieldsJson(s.extra, "label");
        Json pop = Json::array();
        for (const auto &c : companyPopBasic(s))
            pop.push_back(Json{{"id", c.id.empty() ? Json(nullptr) : Json(c.id)},
                               {"label", c.label},
                               {"text", c.text},
                               {"readBack", readBackText(c.text)}});
        o["popBasic"] = std::move(pop);
        o["expected"] = companyExpected(s);
        companies.push_back(std::move(o));
    }
    Json out;
    out["status"] = statusSamplesJson();
    out["manifest"] = Json{{"unknown", "查無資料"}, {"samples", std::move(manifests)}};
    out["vessel"] = Json{{"unknown", "查無資料"}, {"samples", std::move(vessels)}};
    out["company"] = Json{{"unknown", "查無資料"}, {"samples", std::move(companies)}};
    return out;
}

namespace {

// A read-back value as a Markdown table cell: in a code span, "|" escaped.
std::string codeCell(const std::string &readBack)
{
    if (readBack.empty())
        return "\"\" (empty)";
    return "`" + markdownCell(readBack) + "`";
}

} // namespace

std::string lookupSamplesMarkdown()
{
    std::string md;
    md += "### Manifest samples\n\n";
    md += "| vslRegNo | mftNo | containers | pager | hawb | what it shows |\n|---|---|---|---|---|---|\n";
    for (const auto &s : manifestSamples()) {
        const std::string hawb = valueOf(s.fields, "hawb");
        const size_t n = s.containers.size();
        md += "| `" + s.vslRegNo + "` | `" + s.mftNo + "` | " + std::to_string(n) + " | " +
              (n ? "1 - " + std::to_string(std::min<size_t>(n, kContainerPageSize)) : std::string("0 - 0")) + " 共 " +
              std::to_string(n) + " 條 | " + (hawb.empty() ? "(no cell)" : "`" + markdownCell(hawb) + "`") + " | " +
              markdownCell(s.summary) + " |\n";
    }
    md += "\nManifest values as the dialog reads them back (JSON escapes kept), by exchange key:\n\n";
    md += "| key (element) |";
    std::string rule = "|---|";
    for (const auto &s : manifestSamples()) {
        md += " " + s.vslRegNo + " / " + s.mftNo + " |";
        rule += "---|";
    }
    md += "\n" + rule + "\n";
    static const std::vector<std::pair<const char *, const char *>> mftKeys = {
        {"RegCode", "vslRegNo"},      {"Manifest", "mftNo"},        {"EY88_16006", "mawb"},     {"16008", "hawb"},
        {"EY37_16028", "importDate"}, {"EY95_16060", "vslSign"},    {"EZ04_16066", "packUnit"}, {"16082", "packDesc"},
        {"16054", "shipName"},        {"16056", "voyagNo"},         {"16055", "imoNo"},         {"16030", "mawbStorWareCd"}};
    for (const auto &k : mftKeys) {
        md += std::string("| `") + k.first + "` (" + k.second + ") |";
        for (const auto &s : manifestSamples()) {
            const std::string id = k.second;
            bool present = id == "vslRegNo" || id == "mftNo";
            for (const auto &f : s.fields)
                present = present || f.first == id;
            const std::string text = id == "vslRegNo" ? s.vslRegNo : id == "mftNo" ? s.mftNo : valueOf(s.fields, id);
            md += " " + (present ? codeCell(readBackText(text)) : std::string("(no cell: nothing is written)")) + " |";
        }
        md += "\n";
    }
    md += "| `Container` |";
    for (const auto &s : manifestSamples()) {
        const Json e = manifestExpected(s);
        if (e.is_null())
            md += " — |";
        else if (s.containers.size() > 25)
            md += " " + std::to_string(s.containers.size()) + " entries (`--samples-json`) |";
        else
            md += " " + codeCell(e["Container"].get<std::string>()) + " |";
    }
    md += "\n";

    md += "\n### Vessel samples\n\n";
    md += "| by code | by ship name / voyage | transTypeCd | vslRegNo shown | what it shows |\n|---|---|---|---|---|\n";
    for (const auto &s : vesselSamples()) {
        std::string byName = s.shipNameKey.empty() ? std::string("—") : "`" + s.shipNameKey + "` / `" + s.voyageKey + "`";
        for (const auto &other : s.otherShipNames)
            byName += " (also `" + other + "` / `" + s.voyageKey + "`: another name shown)";
        md += "| " + (s.regKey.empty() ? std::string("—") : "`" + s.regKey + "`") + " | " + markdownCell(byName) + " | " +
              valueOf(s.fields, "transTypeCd") + " | `" + valueOf(s.fields, "vslRegNo") + "` | " +
              markdownCell(s.summary) + " |\n";
    }
    md += "\nVessel result cells as read back (after a search by ship name the same values sit under the ids "
          "prefixed `p`; the plain ids then show the column \"stale\"):\n\n";
    md += "| element (exchange key) |";
    rule = "|---|";
    for (const auto &s : vesselSamples()) {
        md += " " + valueOf(s.fields, "vslRegNo") + " |";
        rule += "---|";
        if (!s.stale.empty()) {
            md += " stale after " + valueOf(s.fields, "vslRegNo") + " by name |";
            rule += "---|";
        }
    }
    md += "\n" + rule + "\n";
    static const std::vector<std::pair<const char *, const char *>> vesKeys = {
        {"transTypeCd", "—"},      {"shipCoCd", "VesselNo"}, {"shipName", "VesselName"}, {"voyageNo", "ExVoyageNo"},
        {"voyageFlightNo", "VoyageNo"}, {"vslSign", "VCode"}, {"wharfCd", "StockCode"},   {"imoNo", "IMONo"},
        {"vslRegNo", "RegCode"}};
    for (const auto &k : vesKeys) {
        md += std::string("| `") + k.first + "` (" + k.second + ") |";
        for (const auto &s : vesselSamples()) {
            md += " " + (hasField(s.fields, k.first) ? codeCell(readBackText(valueOf(s.fields, k.first)))
                                                     : std::string("(no cell: nothing is written)")) + " |";
            if (!s.stale.empty())
                md += " " + codeCell(readBackText(valueOf(s.stale, k.first))) + " |";
        }
        md += "\n";
    }

    md += "\n### Company samples\n\n";
    md += "| q_BanNo | rows of t1 | 廠商中文名稱 | what it shows |\n|---|---|---|---|\n";
    for (const auto &s : companySamples()) {
        const std::string name = s.rows.size() > 3 ? s.rows[3].second : std::string();
        md += "| `" + s.banNo + "` | " + std::to_string(s.rows.size()) + " | " +
              (name.empty() ? std::string("—") : markdownCell(name)) + " | " + markdownCell(s.summary) + " |\n";
    }
    md += "\nSecond cells of t1 as read back (`rows[i].cells[1].innerText`, JSON escapes kept, trimmed):\n\n";
    md += "| row | label | exchange key |";
    rule = "|---|---|---|";
    for (const auto &s : companySamples()) {
        if (s.rows.empty())
            continue;
        md += " " + s.banNo + " |";
        rule += "---|";
    }
    md += "\n" + rule + "\n";
    static const std::map<size_t, const char *> companyKeys = {{3, "CName"},    {4, "EName"},  {5, "CAddress"},
                                                               {6, "EAddress"}, {7, "Boss"},   {8, "TelNo1"},
                                                               {9, "TelNo2"},   {10, "FaxNo"}, {14, "EMail"}};
    for (size_t i = 0; i < companyLabels().size(); ++i) {
        const auto key = companyKeys.find(i);
        md += "| " + std::to_string(i) + " | " + companyLabels()[i] + " | " +
              (key == companyKeys.end() ? std::string("—") : "`" + std::string(key->second) + "`") + " |";
        for (const auto &s : companySamples()) {
            if (s.rows.empty())
                continue;
            md += " " + (i < s.rows.size() ? codeCell(trimControls(readBackText(s.rows[i].second)))
                                           : std::string("(no row)")) + " |";
        }
        md += "\n";
    }

    md += "\nPop-up values of the pop-up layout (`layout=popup`) as read back (`#ID span` innerText, JSON escapes "
          "kept); `90000000` answers no values, its pop-up stays empty:\n\n";
    md += "| row | value cell | label |";
    rule = "|---|---|---|";
    std::vector<std::vector<PopBasicCell>> pops;
    for (const auto &s : companySamples()) {
        if (s.rows.empty())
            continue;
        md += " " + s.banNo + " |";
        rule += "---|";
        pops.push_back(companyPopBasic(s));
    }
    md += "\n" + rule + "\n";
    const std::vector<PopBasicCell> &first = pops.front();
    size_t designed = 0;
    while (designed < first.size() && !first[designed].id.empty())
        ++designed;
    for (size_t i = 0; i < designed; ++i) {
        md += "| " + std::to_string(i) + " | `" + first[i].id + "` | " + first[i].label + " |";
        for (const auto &cells : pops)
            md += " " + codeCell(readBackText(cells[i].text)) + " |";
        md += "\n";
    }
    md += "| " + std::to_string(designed) + "… | (no id) | " + kProductLabel + " (one row each) |";
    for (const auto &cells : pops) {
        std::string items;
        for (size_t i = designed; i < cells.size(); ++i)
            items += (items.empty() ? "" : " / ") + codeCell(readBackText(cells[i].text));
        md += " " + (items.empty() ? std::string("(none)") : items) + " |";
    }
    md += "\n";
    return md;
}

} // namespace replica
