#include "PictureCode.h"

#include <cctype>
#include <cstdio>

namespace replica {

namespace {

constexpr int kDigits = 4;

// Seven strokes per digit, a to g: top, upper right, lower right, bottom, lower left, upper left,
// middle.
constexpr const char *kSegments[10] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg",
                                       "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"};

std::string trimmed(const std::string &s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

} // namespace

PictureCodes::PictureCodes() : m_random(std::random_device{}()) {}

std::string PictureCodes::sessionOf(const std::string &cookieHeader)
{
    const std::string name = "JSESSIONID=";
    size_t at = 0;
    while ((at = cookieHeader.find(name, at)) != std::string::npos) {
        if (at == 0 || cookieHeader[at - 1] == ' ' || cookieHeader[at - 1] == ';') {
            const size_t begin = at + name.size();
            const size_t end = cookieHeader.find(';', begin);
            return trimmed(cookieHeader.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        }
        at += name.size();
    }
    return {};
}

std::string PictureCodes::newSession()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    static const char hex[] = "0123456789ABCDEF";
    std::string id;
    for (int i = 0; i < 32; ++i)
        id += hex[m_random() % 16];
    return id;
}

std::string PictureCodes::issue(const std::string &session)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string code;
    for (int i = 0; i < kDigits; ++i)
        code += static_cast<char>('0' + m_random() % 10);
    m_codes[session] = code;
    m_last = code;
    return code;
}

bool PictureCodes::matches(const std::string &session, const std::string &typed) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_codes.find(session);
    return it != m_codes.end() && !it->second.empty() && it->second == trimmed(typed);
}

void PictureCodes::useUp(const std::string &session)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_codes.erase(session);
}

std::string PictureCodes::last() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_last;
}

std::string PictureCodes::picture(const std::string &code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto between = [this](int lo, int hi) { return lo + static_cast<int>(m_random() % static_cast<unsigned>(hi - lo + 1)); };
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"96\" height=\"36\" viewBox=\"0 0 96 36\">"
                      "<rect width=\"96\" height=\"36\" fill=\"#eef2e6\"/>";
    char buf[256];
    for (int n = 0; n < 5; ++n) {
        std::snprintf(buf, sizeof buf, "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#9aa889\" stroke-width=\"1\"/>",
                      between(0, 30), between(0, 36), between(66, 96), between(0, 36));
        svg += buf;
    }
    for (size_t i = 0; i < code.size(); ++i) {
        const int digit = code[i] - '0';
        if (digit < 0 || digit > 9)
            continue;
        const int x = 10 + static_cast<int>(i) * 21 + between(-2, 2);
        const int y = 6 + between(-2, 2);
        const int w = 12, h = 24;
        std::snprintf(buf, sizeof buf, "<g transform=\"rotate(%d %d %d)\" stroke=\"#%02x%02x%02x\" stroke-width=\"3\" "
                                       "stroke-linecap=\"round\" fill=\"none\"><path d=\"",
                      between(-10, 10), x + w / 2, y + h / 2, between(0x10, 0x50), between(0x20, 0x60), between(0x40, 0x90));
        svg += buf;
        for (const char *s = kSegments[digit]; *s; ++s) {
            int x1 = x, y1 = y, x2 = x, y2 = y;
            switch (*s) {
            case 'a': x2 = x + w; break;
            case 'b': x1 = x2 = x + w; y2 = y + h / 2; break;
            case 'c': x1 = x2 = x + w; y1 = y + h / 2; y2 = y + h; break;
            case 'd': y1 = y2 = y + h; x2 = x + w; break;
            case 'e': y1 = y + h / 2; y2 = y + h; break;
            case 'f': y2 = y + h / 2; break;
            case 'g': y1 = y2 = y + h / 2; x2 = x + w; break;
            }
            std::snprintf(buf, sizeof buf, "M%d %dL%d %d", x1, y1, x2, y2);
            svg += buf;
        }
        svg += "\"/></g>";
    }
    svg += "</svg>";
    return svg;
}

} // namespace replica
