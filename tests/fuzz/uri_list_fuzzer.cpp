// The drop's file-list parser on any bytes: a list is read whole or refused whole, every path it
// gives is absolute, within the limit, free of control bytes, and reads back the same from a URI
// that escapes every byte of it.

#include "desktop/uri_list.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void failure(const char* what)
{
    std::fprintf(stderr, "uri list: %s\n", what);
    std::abort();
}

std::string fullyEscaped(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/') {
            uri += c;
        } else {
            uri += '%';
            uri += hex[byte >> 4];
            uri += hex[byte & 15];
        }
    }
    return uri;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const UriList list = parseUriList(text);
    if (list.problem != UriListProblem::NoProblem) {
        if (!list.paths.empty())
            failure("a refused list gave paths");
        return 0;
    }
    if (list.paths.empty())
        failure("an accepted list gave no path");
    for (const std::string& path : list.paths) {
        if (path.empty() || path[0] != '/')
            failure("a path that is not absolute");
        if (path.size() > kMaxDroppedPathBytes)
            failure("a path beyond the limit");
        for (const char c : path)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                failure("a control byte in a path");
        const UriList again = parseUriList(fullyEscaped(path));
        if (again.problem != UriListProblem::NoProblem || again.paths.size() != 1 || again.paths[0] != path)
            failure("a path does not read back from its escaped URI");
    }
    return 0;
}
