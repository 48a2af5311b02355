#pragma once
// The trade bureau form's picture code, as the live form has it: every picture (/fb/image.do)
// holds a new code for the visitor's session (cookie JSESSIONID), the page checks what was typed
// before it sends the query (/fb/ajax/jsonChkReal.jsp), and the query itself is answered only for
// the right code, which it uses up. The code is drawn, never written as text: a reader of the page
// cannot find it there. Tests and the demo learn it from /api/picCode.

#include <map>
#include <mutex>
#include <random>
#include <string>

namespace replica {

class PictureCodes {
public:
    PictureCodes();

    // The session named by the request's Cookie header, or "" for none.
    static std::string sessionOf(const std::string &cookieHeader);
    // A new session id.
    std::string newSession();

    // A new code for the session (the picture just served); returns it.
    std::string issue(const std::string &session);
    // Whether typed (blanks around it ignored) is the session's code.
    bool matches(const std::string &session, const std::string &typed) const;
    // The query has used the session's code; the next picture brings a new one.
    void useUp(const std::string &session);
    // The code of the picture served last (to anyone), "" before the first.
    std::string last() const;

    // The picture: an SVG of the digits drawn as strokes, with noise lines.
    std::string picture(const std::string &code);

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_codes;
    std::string m_last;
    std::mt19937 m_random;
};

} // namespace replica
