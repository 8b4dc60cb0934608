#include "uri_list.hpp"

#include <cctype>

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        unsigned min = 0, code = lead;
        if (lead >= 0xF8 || (lead >= 0x80 && lead < 0xC0))
            return false;
        if (lead >= 0xF0)
            length = 4, min = 0x10000, code = lead & 0x07;
        else if (lead >= 0xE0)
            length = 3, min = 0x800, code = lead & 0x0F;
        else if (lead >= 0xC0)
            length = 2, min = 0x80, code = lead & 0x1F;
        if (text.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Undoes %XX escapes; a '%' not followed by two hex digits, a control byte (raw or escaped), and
// a raw '?' or '#' (a query or fragment has no place in a file name) make the path malformed.
UriListProblem percentDecode(std::string_view encoded, std::string& path)
{
    path.clear();
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '?' || c == '#')
            return UriListProblem::Malformed;
        if (c != '%') {
            path += c;
        } else {
            if (i + 2 >= encoded.size())
                return UriListProblem::Malformed;
            const int high = hexValue(encoded[i + 1]), low = hexValue(encoded[i + 2]);
            if (high < 0 || low < 0)
                return UriListProblem::Malformed;
            // Escaped control bytes too: no one names a file with a line end or a NUL in it.
            const int decoded = high << 4 | low;
            if (decoded < 0x20 || decoded == 0x7F)
                return UriListProblem::Malformed;
            path += static_cast<char>(decoded);
            i += 2;
        }
        if (path.size() > kMaxDroppedPathBytes)
            return UriListProblem::TooLarge;
    }
    return isUtf8(path) ? UriListProblem::NoProblem : UriListProblem::Malformed;
}

}  // namespace

UriListProblem filePathOfUri(std::string_view uri, std::string& path)
{
    if (!startsWithNoCase(uri, "file:"))
        return UriListProblem::NotLocalFile;
    std::string_view rest = uri.substr(5);
    if (rest.substr(0, 2) == "//") {
        // An authority: empty or localhost is this machine; any other host is not ours to read.
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos)
            return UriListProblem::Malformed;
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !(host.size() == 9 && startsWithNoCase(host, "localhost")))
            return UriListProblem::NotLocalFile;
        rest.remove_prefix(slash);
    }
    if (rest.empty() || rest[0] != '/')
        return UriListProblem::Malformed;
    return percentDecode(rest, path);
}

UriList parseUriList(std::string_view text)
{
    UriList list;
    if (text.size() > kMaxUriListBytes) {
        list.problem = UriListProblem::TooLarge;
        return list;
    }
    // Not even in a comment: a NUL ends the list early for any reader that stops at it.
    if (text.find('\0') != std::string_view::npos) {
        list.problem = UriListProblem::Malformed;
        return list;
    }
    std::vector<std::string> paths;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == '#')
            continue;
        std::string path;
        const UriListProblem problem = filePathOfUri(line, path);
        if (problem != UriListProblem::NoProblem) {
            list.problem = problem;
            return list;
        }
        paths.push_back(std::move(path));
    }
    if (paths.empty())
        list.problem = UriListProblem::Empty;
    else
        list.paths = std::move(paths);
    return list;
}
