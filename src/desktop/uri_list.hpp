#pragma once
// A text/uri-list as a drag source offers it: one URI a line (CRLF, or LF from careless sources),
// lines starting with '#' are comments. It comes from another program, so it is checked, never
// trusted: every entry must be a local file URI with well-formed escapes that decodes to an
// absolute UTF-8 path without NUL or other control bytes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// More than this is no list a person dragged: refused before it is read.
constexpr std::size_t kMaxUriListBytes = 1024 * 1024;
// No file system takes a longer path.
constexpr std::size_t kMaxDroppedPathBytes = 4096;

enum class UriListProblem {
    NoProblem,
    Empty,         // no entry at all
    TooLarge,      // more than kMaxUriListBytes, or a path longer than kMaxDroppedPathBytes
    Malformed,     // a bad escape, a NUL or control byte, a query or fragment, a relative path, not UTF-8
    NotLocalFile,  // a URI of another scheme, or a file on another host
};

struct UriList {
    std::vector<std::string> paths;  // in the list's order; empty unless problem is NoProblem
    UriListProblem problem = UriListProblem::NoProblem;
};

UriList parseUriList(std::string_view text);

// The local path a single file URI names ("file:///a%20b", "file://localhost/a", "file:/a"), or
// the problem with it.
UriListProblem filePathOfUri(std::string_view uri, std::string& path);
