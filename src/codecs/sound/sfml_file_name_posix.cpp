/*
 * Hands every path to SFML unchanged and never stages, so settling always succeeds.
 */
#include "sfml_file_name.hpp"

std::optional<SfmlFileName> sfmlFileName(const std::string& utf8Path)
{
    return SfmlFileName{utf8Path, false};
}

bool settleSfmlFile(const SfmlFileName&, const std::string&, bool)
{
    return true;
}
