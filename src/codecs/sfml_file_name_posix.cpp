/*
 * The path comes back unchanged, because here narrow names are already UTF-8.
 */
#include "sfml_file_name.hpp"

std::optional<std::string> sfmlFileName(const std::string& utf8PathOfExistingFile)
{
    return utf8PathOfExistingFile;
}
