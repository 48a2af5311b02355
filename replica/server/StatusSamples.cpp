#include "StatusSamples.h"

#include <cctype>
#include <cstdio>
#include <functional>

namespace replica {
namespace {

// ---- civil time without time zones --------------------------------------------------------

long long daysFromCivil(int y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, int &y, unsigned &m, unsigned &d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yoe + era * 400) + (m <= 2);
}

long long stamp(int y, unsigned mo, unsigned d, int h, int mi, int s)
{
    return daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
}

std::string dateText(long long t)
{
    int y;
    unsigned m, d;
    civilFromDays(t / 86400, y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d/%02u/%02u", y, m, d);
    return buf;
}

std::string timeText(long long t)
{
    const long long s = t % 86400;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
    return buf;
}

// ---- flows ---------------------------------------------------------------------------------

// Appends rows with rising times: each row `step` seconds (plus a few seconds of deterministic
// jitter) after the one before.
class Flow {
public:
    Flow(SampleKind kind, long long start, int stepSeconds)
        : m_kind(kind), m_t(start), m_step(stepSeconds) {}

    // Appends a row and returns its date text.
    std::string add(const std::string &status, const std::string &remark)
    {
        ++m_seq;
        const std::string date = dateText(m_t);
        if (m_kind == SampleKind::Declaration)
            m_rows.push_back({std::to_string(m_seq), date + " " + timeText(m_t), status, remark});
        else
            m_rows.push_back({date, timeText(m_t), status, remark});
        m_t += m_step + (m_seq * 17) % 43;
        return date;
    }
    void wait(int seconds) { m_t += seconds; }
    int count() const { return m_seq; }
    std::vector<Row> take() { return std::move(m_rows); }

private:
    SampleKind m_kind;
    long long m_t;
    int m_step;
    int m_seq = 0;
    std::vector<Row> m_rows;
};

// Status and remark of rows to add.
using RowTexts = std::vector<std::pair<std::string, std::string>>;

// Repeating rows that no rule of the interpretation table reacts to: no "通關方式", "免審免驗",
// "文件審核", "貨物查驗", "C3X", "C3M", "RL" or "放行" in status or remark.
const RowTexts &declFiller()
{
    static const RowTexts rows = {
        {"艙單資料比對相符", "系統自動"},
        {"電子訊息回覆 N5203", "系統自動"},
        {"補送文件通知", "臺北關 進口課"},
        {"補送文件收件", "臺北關 進口課"},
        {"分類估價作業", "臺北關 分估課"},
        {"進儲倉庫資料比對", "倉儲業者"},
        {"報單資料更正", "報關業者"},
        {"電子訊息回覆 N5105", "系統自動"},
        {"稅費計算完成", "系統自動"},
        {"查詢紀錄更新", "系統自動"},
    };
    return rows;
}

const RowTexts &awbFiller()
{
    static const RowTexts rows = {
        {"艙單比對", "比對相符"},
        {"貨物進倉", "快遞專區"},
        {"訊息回覆", "N5203 系統自動"},
        {"分估作業", "臺北關 快遞課"},
        {"補件通知", "請補送發票"},
        {"補件收件", "臺北關 快遞課"},
        {"稅費計算", "系統自動"},
    };
    return rows;
}

StatusSample makeSample(SampleKind kind, std::string key, std::string summary,
                        std::optional<std::string> appWay, std::optional<std::string> rlDate,
                        std::vector<Row> rows)
{
    StatusSample s;
    s.kind = kind;
    s.key = std::move(key);
    s.summary = std::move(summary);
    s.expectedAppWay = std::move(appWay);
    s.expectedRLDate = std::move(rlDate);
    s.rows = std::move(rows);
    return s;
}

// A flow of n rows (n >= 2): the head rows, filler up to row n - 1, and the release row a day
// later as the very last row; returns the release row's date. `extra(flow, rowNumber)` may put a
// special row at a row number (1-based) instead of filler and returns true when it did.
std::string countFlow(Flow &f, int n, const RowTexts &head, const RowTexts &filler,
                      const std::pair<std::string, std::string> &release,
                      const std::function<bool(Flow &, int)> &extra)
{
    for (const auto &row : head)
        f.add(row.first, row.second);
    size_t k = 0;
    while (f.count() < n - 1) {
        if (extra && extra(f, f.count() + 1))
            continue;
        const auto &row = filler[k++ % filler.size()];
        f.add(row.first, row.second);
    }
    f.wait(20 * 3600); // the release comes a day later than the row before it
    return f.add(release.first, release.second);
}

// Declarations: receipt, expert-system check, the method rows, filler, "RL 放行".
std::string declCountFlow(Flow &f, int n, const RowTexts &methodRows, const std::function<bool(Flow &, int)> &extra)
{
    RowTexts head = {{"報單收單", "臺北關 進口課"}, {"電腦專家系統審核", "系統自動"}};
    head.insert(head.end(), methodRows.begin(), methodRows.end());
    return countFlow(f, n, head, declFiller(), {"RL 放行", "臺北關 進口課"}, extra);
}

// Air waybills: receipt, manifest match, the method row, filler, "放行".
std::string awbCountFlow(Flow &f, int n, const std::string &method,
                         const std::function<bool(Flow &, int)> &extra)
{
    const RowTexts head = {{"收單", "快遞簡易申報"}, {"艙單比對", "比對相符"}, {"通關方式", ": " + method}};
    return countFlow(f, n, head, awbFiller(), {"放行", "貨物放行"}, extra);
}

std::vector<StatusSample> buildSamples()
{
    using K = SampleKind;
    std::vector<StatusSample> out;

    // ---- declaration kind: row counts ----
    out.push_back(makeSample(K::Declaration, "AA/14/001/00000", "0 筆：查無資料（共 0 筆）", std::nullopt,
                             std::nullopt, {}));
    {
        Flow f(K::Declaration, stamp(2024, 3, 4, 9, 12, 5), 600);
        f.add("C1 通關方式", "系統自動");
        out.push_back(makeSample(K::Declaration, "AA/14/001/00001", "1 筆：只有通關方式列", "C1", std::nullopt,
                                 f.take()));
    }
    {
        Flow f(K::Declaration, stamp(2024, 3, 4, 8, 30, 0), 9 * 60);
        const std::string rl = declCountFlow(f, 50, {{"C2 通關方式", "系統自動"}}, nullptr);
        out.push_back(makeSample(K::Declaration, "AA/14/001/00050",
                                 "50 筆：剛好一頁，第 50 列（第 1 頁最後一列）為 RL 放行", "C2", rl, f.take()));
    }
    {
        Flow f(K::Declaration, stamp(2024, 3, 5, 8, 30, 0), 9 * 60);
        const std::string rl =
            declCountFlow(f, 51, {{"C3 通關方式", "系統自動"}, {"貨物查驗", "臺北關 驗貨課"}}, nullptr);
        out.push_back(makeSample(K::Declaration, "AA/14/001/00051",
                                 "51 筆：翻一頁，RL 放行只在第 2 頁第 1 列（第 51 列）", "C3", rl, f.take()));
    }
    {
        Flow f(K::Declaration, stamp(2024, 3, 6, 8, 30, 0), 45 * 60);
        const std::string rl = declCountFlow(
            f, 100, {{"C2 通關方式", "系統自動"}, {"文件審核", "臺北關 進口課"}}, [](Flow &fl, int row) {
                if (row == 50) {
                    fl.add("RL 放行", "臺北關 進口課");
                    return true;
                }
                if (row == 51) {
                    fl.add("放行後報單更正", "報關業者"); // 放行 without RL: no effect
                    return true;
                }
                return false;
            });
        out.push_back(makeSample(K::Declaration, "AA/14/001/00100",
                                 "100 筆：兩頁；第 50 列與第 100 列都是 RL 放行（日期不同），取後者", "C2", rl,
                                 f.take()));
    }
    {
        Flow f(K::Declaration, stamp(2024, 3, 7, 8, 30, 0), 13 * 60);
        const std::string rl =
            declCountFlow(f, 1000, {{"C1 通關方式", "系統自動"}, {"免審免驗", "系統自動"}}, nullptr);
        out.push_back(makeSample(K::Declaration, "AA/14/001/01000",
                                 "1000 筆：20 頁，RL 放行只在第 20 頁最後一列（第 1000 列）", "C1", rl, f.take()));
    }
    // Grids that show 10 rows a page (rowsPerPage=10): the release that decides is on the last,
    // short page; a harvest that stops a page early finds an earlier release.
    {
        Flow f(K::Declaration, stamp(2024, 3, 11, 8, 30, 0), 40 * 60);
        const std::string rl = declCountFlow(
            f, 25, {{"C2 通關方式", "系統自動"}, {"文件審核", "臺北關 進口課"}}, [](Flow &fl, int row) {
                if (row == 20) {
                    fl.add("RL 放行", "臺北關 進口課");
                    return true;
                }
                return false;
            });
        out.push_back(makeSample(K::Declaration, "AA/14/001/00025",
                                 "25 筆：10 列一頁時三頁；第 20 列與第 25 列都是 RL 放行（日期不同），取後者", "C2",
                                 rl, f.take()));
    }
    {
        Flow f(K::Declaration, stamp(2024, 3, 13, 8, 30, 0), 20 * 60);
        const std::string rl = declCountFlow(
            f, 73, {{"C3 通關方式", "系統自動"}, {"貨物查驗", "臺北關 驗貨課"}}, [](Flow &fl, int row) {
                if (row == 50 || row == 70) {
                    fl.add("RL 放行", "臺北關 進口課");
                    return true;
                }
                return false;
            });
        out.push_back(makeSample(K::Declaration, "AA/14/001/00073",
                                 "73 筆：10 列一頁時八頁（最後一頁 3 列）；第 50、70、73 列都是 RL 放行，取第 73 列",
                                 "C3", rl, f.take()));
    }

    // ---- declaration kind: one rule each ----
    auto small = [&](const char *key, const char *summary, std::optional<std::string> appWay, long long start,
                     const RowTexts &middle, bool release,
                     bool releaseDateExpected = true) {
        Flow f(K::Declaration, start, 47 * 60);
        f.add("報單收單", "臺北關 進口課");
        f.add("電腦專家系統審核", "系統自動");
        for (const auto &m : middle)
            f.add(m.first, m.second);
        f.add("稅費繳納", "財政部關務署");
        std::optional<std::string> rl;
        if (release) {
            f.wait(20 * 3600);
            const std::string d = f.add("RL 放行", "臺北關 進口課");
            if (releaseDateExpected)
                rl = d;
        }
        out.push_back(makeSample(K::Declaration, key, summary, std::move(appWay), rl, f.take()));
    };
    small("AA/14/002/00001", "規則 1：「C2 通關方式」→ 通關方式之前的文字", "C2", stamp(2024, 4, 1, 9, 5, 11),
          {{"C2 通關方式", "系統自動"}, {"分類估價作業", "臺北關 分估課"}}, true);
    small("AA/14/002/00002", "規則 2：「免審免驗」→ C1", "C1", stamp(2024, 4, 2, 9, 5, 11),
          {{"免審免驗", "系統自動"}}, true);
    small("AA/14/002/00003", "規則 3：「文件審核」→ C2", "C2", stamp(2024, 4, 3, 9, 5, 11),
          {{"文件審核", "臺北關 進口課"}, {"補送文件收件", "臺北關 進口課"}}, true);
    small("AA/14/002/00004", "規則 4：「貨物查驗」→ C3", "C3", stamp(2024, 4, 4, 9, 5, 11),
          {{"貨物查驗", "臺北關 驗貨課"}, {"查驗完成", "臺北關 驗貨課"}}, true);
    small("AA/14/002/00005", "規則 5：「C3X」→ C3X", "C3X", stamp(2024, 4, 5, 9, 5, 11),
          {{"C3X 儀器查驗", "臺北關 驗貨課"}}, true);
    small("AA/14/002/00006", "規則 6：「C3M」→ C3M", "C3M", stamp(2024, 4, 8, 9, 5, 11),
          {{"C3M 人工查驗", "臺北關 驗貨課"}}, true);
    small("AA/14/002/00007", "「貨物查驗」先於「C3X」判斷 → C3", "C3", stamp(2024, 4, 9, 9, 5, 11),
          {{"貨物查驗（C3X 儀器查驗）", "臺北關 驗貨課"}}, true);
    small("AA/14/002/00008", "同一列有「通關方式」與「放行」：只取通關方式，無放行日期", "C1",
          stamp(2024, 4, 10, 9, 5, 11), {{"C1 通關方式（免審免驗放行）", "系統自動"}}, false);
    small("AA/14/002/00009", "「RL」無「放行」、「放行」無「RL」：都不影響放行日期", "C2",
          stamp(2024, 4, 11, 9, 5, 11),
          {{"C2 通關方式", "系統自動"}, {"RL 訊息傳輸", "系統自動"}, {"放行通知列印", "報關業者"}}, false);
    small("AA/14/002/00010", "後面的列覆蓋前面的：「C2 通關方式」後改「貨物查驗」→ C3", "C3",
          stamp(2024, 4, 12, 9, 5, 11), {{"C2 通關方式", "系統自動"}, {"改驗：貨物查驗", "臺北關 驗貨課"}}, true);
    {
        Flow f(K::Declaration, stamp(2024, 4, 15, 9, 5, 11), 47 * 60);
        f.add("報單收單", "臺北關 進口課");
        f.add("C2 通關方式", "系統自動");
        f.add("文件審核", "臺北關 進口課");
        f.add("RL 放行", "臺北關 進口課");
        f.wait(2 * 86400);
        f.add("報單資料更正", "報關業者");
        const std::string rl = f.add("RL 放行", "臺北關 進口課");
        out.push_back(makeSample(K::Declaration, "AA/14/002/00011", "兩列 RL 放行（日期不同）：取後一列的日期", "C2",
                                 rl, f.take()));
    }
    small("AA/14/002/00012", "「通關方式」在開頭：通關方式被設為空字串，無放行", std::string(),
          stamp(2024, 4, 16, 9, 5, 11), {{"通關方式審核中", "系統自動"}}, false);

    // ---- air waybill kind (GB321): row counts ----
    out.push_back(makeSample(K::AirWaybill, "160-00000000", "0 筆：查無資料（共 0 筆）", std::nullopt, std::nullopt,
                             {}));
    {
        Flow f(K::AirWaybill, stamp(2024, 5, 6, 10, 20, 30), 600);
        f.add("通關方式", ": C1");
        out.push_back(makeSample(K::AirWaybill, "160-00000001", "1 筆：只有通關方式列", "C1", std::nullopt,
                                 f.take()));
    }
    {
        Flow f(K::AirWaybill, stamp(2024, 5, 6, 8, 0, 0), 7 * 60);
        const std::string rl = awbCountFlow(f, 50, "C2", nullptr);
        out.push_back(makeSample(K::AirWaybill, "160-00000050", "50 筆：剛好一頁，第 50 列為放行", "C2", rl, f.take()));
    }
    {
        Flow f(K::AirWaybill, stamp(2024, 5, 7, 8, 0, 0), 7 * 60);
        const std::string rl = awbCountFlow(f, 51, "C3", nullptr);
        out.push_back(makeSample(K::AirWaybill, "160-00000051", "51 筆：放行只在第 2 頁第 1 列", "C3", rl, f.take()));
    }
    {
        Flow f(K::AirWaybill, stamp(2024, 5, 8, 8, 0, 0), 45 * 60);
        const std::string rl = awbCountFlow(f, 100, "C2", [](Flow &fl, int row) {
            if (row == 50) {
                fl.add("放行", "貨物放行");
                return true;
            }
            return false;
        });
        out.push_back(makeSample(K::AirWaybill, "160-00000100", "100 筆：第 50 列與第 100 列都是放行，取後者", "C2", rl,
                                 f.take()));
    }
    {
        Flow f(K::AirWaybill, stamp(2024, 5, 9, 8, 0, 0), 13 * 60);
        const std::string rl = awbCountFlow(f, 1000, "C1", nullptr);
        out.push_back(makeSample(K::AirWaybill, "160-00001000", "1000 筆：放行只在第 20 頁最後一列", "C1", rl,
                                 f.take()));
    }

    // ---- air waybill kind: rules ----
    {
        Flow f(K::AirWaybill, stamp(2024, 6, 3, 9, 40, 12), 53 * 60);
        f.add("收單", "快遞簡易申報");
        f.add("分估作業", "臺北關 快遞課");
        f.add("通關方式", ": C2");
        f.add("稅費繳納", "線上扣繳");
        const std::string rl = f.add("放行", "貨物放行");
        f.add("提領", "出倉");
        out.push_back(makeSample(K::AirWaybill, "160-10000001",
                                 "通關方式列「通關方式」「: C2」→ C2（通關方式結束後第四個字元起）；放行列給日期", "C2", rl,
                                 f.take()));
    }
    {
        Flow f(K::AirWaybill, stamp(2024, 6, 4, 9, 40, 12), 53 * 60);
        f.add("收單", "快遞簡易申報");
        f.add("通關方式", "");
        f.add("補件通知", "請補送發票");
        out.push_back(makeSample(K::AirWaybill, "160-10000002",
                                 "通關方式之後不足四個字元（說明欄空白）：通關方式被設為空字串，無放行", std::string(),
                                 std::nullopt, f.take()));
    }
    {
        Flow f(K::AirWaybill, stamp(2024, 6, 5, 9, 40, 12), 53 * 60);
        f.add("收單", "快遞簡易申報");
        f.add("通關方式", ": C3");
        f.add("查驗", "臺北關 驗貨課");
        f.add("放行", "貨物放行");
        f.wait(3 * 86400);
        f.add("更正", "報關業者");
        const std::string rl = f.add("放行", "更正後重新放行");
        out.push_back(makeSample(K::AirWaybill, "160-10000003", "兩列放行（日期不同）：取後一列的日期", "C3", rl,
                                 f.take()));
    }
    return out;
}

std::string trimmed(const std::string &s)
{
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

} // namespace

std::string normaliseKey(const std::string &key)
{
    std::string k = trimmed(key);
    for (char &c : k)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return k;
}

const std::vector<StatusSample> &statusSamples()
{
    static const std::vector<StatusSample> samples = buildSamples();
    return samples;
}

const std::vector<SoAlias> &soAliases()
{
    static const std::vector<SoAlias> aliases = {
        {"KHH1234", "SO0051", "AA/14/001/00051"},
        {"KHH1234", "SO0001", "AA/14/002/00001"},
    };
    return aliases;
}

const StatusSample *findStatusSample(SampleKind kind, const std::string &key)
{
    const std::string k = normaliseKey(key);
    for (const auto &s : statusSamples())
        if (s.kind == kind && s.key == k)
            return &s;
    return nullptr;
}

const StatusSample *findSoSample(const std::string &vslRegNo, const std::string &soNo)
{
    const std::string v = normaliseKey(vslRegNo), so = normaliseKey(soNo);
    for (const auto &a : soAliases())
        if (a.vslRegNo == v && a.soNo == so)
            return findStatusSample(SampleKind::Declaration, a.declNo);
    return nullptr;
}


const std::vector<StatusColumn> &statusColumnSet(SampleKind kind)
{
    // data-field and data-title as the portal's grid data names its fields and its clients name
    // the columns; the designed grid's header texts stay as they were.
    static const std::vector<StatusColumn> declaration = {
        {"seq", "序號", "seqNo", "序號"},
        {"time", "處理時間", "proDateTime", "處理日期時間"},
        {"status", "通關狀態", "procEventCodeStr", "通關狀態代號"},
        {"note", "處理單位／備註", "progDesc", "處理說明"},
        {"office", "關別", "custCd", "處理關別"},
    };
    static const std::vector<StatusColumn> airWaybill = {
        {"date", "日期", "proDate", "處理日期"},
        {"time", "時間", "proTime", "處理時間"},
        {"status", "狀態", "proType", "處理狀況"},
        {"note", "說明", "memo", "備註"},
        {"office", "關別", "custCd", "處理關別"},
    };
    return kind == SampleKind::Declaration ? declaration : airWaybill;
}

std::optional<std::vector<size_t>> statusLayout(SampleKind kind, const std::string &list)
{
    if (list.empty())
        return std::vector<size_t>{0, 1, 2, 3};
    const std::vector<StatusColumn> &set = statusColumnSet(kind);
    std::vector<size_t> layout;
    size_t begin = 0;
    while (begin <= list.size()) {
        size_t end = list.find(',', begin);
        if (end == std::string::npos)
            end = list.size();
        const std::string name = trimmed(list.substr(begin, end - begin));
        size_t i = 0;
        while (i < set.size() && set[i].name != name)
            ++i;
        if (i == set.size())
            return std::nullopt;
        layout.push_back(i);
        begin = end + 1;
    }
    return layout;
}

Row arrangedRow(SampleKind kind, const Row &designed, const std::vector<size_t> &layout)
{
    Row out;
    for (size_t i : layout) {
        if (i < designed.size())
            out.push_back(designed[i]);
        else
            out.push_back(kind == SampleKind::Declaration ? "臺北關" : "臺北快遞");
    }
    return out;
}

Json statusSamplesJson()
{
    auto optional = [](const std::optional<std::string> &v) { return v ? Json(*v) : Json(nullptr); };
    Json samples = Json::array();
    for (const auto &s : statusSamples()) {
        const bool decl = s.kind == SampleKind::Declaration;
        Json o;
        o["kind"] = decl ? "declaration" : "airWaybill";
        o["pages"] = decl ? Json{"GB301", "GB307", "GB309"} : Json::array({"GB321"});
        o["key"] = s.key;
        o["rows"] = s.rows.size();
        o["expectedAppWay"] = optional(s.expectedAppWay);
        o["expectedRLDate"] = optional(s.expectedRLDate);
        o["summary"] = s.summary;
        samples.push_back(std::move(o));
    }
    Json aliases = Json::array();
    for (const auto &a : soAliases())
        aliases.push_back(Json{{"vslRegNo", a.vslRegNo}, {"soNo", a.soNo}, {"declNo", a.declNo}});
    Json out;
    out["samples"] = std::move(samples);
    out["soAliases"] = std::move(aliases);
    return out;
}

std::string samplesMarkdown()
{
    auto cell = [](const std::optional<std::string> &v) -> std::string {
        if (!v)
            return "— (caller's value stays)";
        if (v->empty())
            return "\"\" (set to empty)";
        return "`" + *v + "`";
    };
    std::string out;
    out += "| pages | key | rows | pages of 50 | expected AppWay | expected RLDate | what it shows |\n";
    out += "|---|---|---|---|---|---|---|\n";
    for (const auto &s : statusSamples()) {
        const size_t n = s.rows.size();
        out += s.kind == SampleKind::Declaration ? "| GB301/GB307/GB309" : "| GB321";
        out += " | `" + s.key + "` | " + std::to_string(n) + " | " + std::to_string((n + 49) / 50) + " | " +
               cell(s.expectedAppWay) + " | " + cell(s.expectedRLDate) + " | " + s.summary + " |\n";
    }
    return out;
}

} // namespace replica
