#pragma once
// JSON of the replica's data endpoints (nlohmann-json). Objects keep their insertion order, so
// answers read in the order the README documents them.

#include <nlohmann/json.hpp>

#include <string>

namespace replica {

using Json = nlohmann::ordered_json;

// Compact, UTF-8 passed through, one line. A request's invalid UTF-8 echoed back (a key) is
// replaced instead of failing the answer.
inline std::string jsonLine(const Json &j)
{
    return j.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

// What a dialog gets from a script returning this text: the JSON string less its quotes, the
// escapes (\t, \n, \") left as they are.
inline std::string readBackText(const std::string &text)
{
    const std::string quoted = Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
    return quoted.substr(1, quoted.size() - 2);
}

} // namespace replica
