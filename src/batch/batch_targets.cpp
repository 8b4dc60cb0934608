/*
 * Names each conversion's target from its source, and checks a batch's conversions for targets
 * that collide. listingConversions builds a listing's targets through batchTarget. findClash
 * compares those targets, keyed by pathKey, with each other and with the sources.
 */
#include "batch_targets.hpp"

#include "batch_listing.hpp"
#include "datafiles/target_file.hpp"
#include "path_key.hpp"

#include <filesystem>
#include <map>
#include <set>

std::string batchTarget(const std::string& outDir, const std::string& file, const std::string& extension)
{
    // Only the source's file name is used, with its last extension replaced: "a/photo.tar.gz" with
    // "dat" gives outDir/photo.tar.dat, and "README" gives outDir/README.dat.
    std::filesystem::path name = fileSystemPath(file).filename().replace_extension();
    name += fileSystemPath("." + extension);
    return (fileSystemPath(outDir) / name).u8string();
}

std::string findClash(const std::vector<Conversion>& conversions)
{
    std::map<std::filesystem::path::string_type, std::string> targets;
    std::set<std::filesystem::path::string_type> sources;
    // All sources are gathered first, so a target equal to any source clashes whether that source
    // comes before or after it. The first clash in the conversions' order is reported, and a
    // shared target is found before a target that is a source.
    for (const Conversion& conversion : conversions)
        sources.insert(pathKey(fileSystemPath(conversion.source)));
    for (const Conversion& conversion : conversions) {
        const std::filesystem::path::string_type target = pathKey(fileSystemPath(conversion.target));
        const auto [existing, inserted] = targets.emplace(target, conversion.source);
        if (!inserted)
            return conversion.target + " would be written from both " + existing->second + " and " + conversion.source;
        if (sources.count(target))
            return conversion.target + " is the target of " + conversion.source + " and also a source";
    }
    return {};
}

std::vector<Conversion> listingConversions(const BatchListing& listing, const std::string& targetFolder,
                                           const std::string& imageExtension, const std::string& audioExtension,
                                           const MediaKind* kindForAll)
{
    std::vector<Conversion> conversions;
    conversions.reserve(listing.files.size());
    for (const ListedFile& file : listing.files) {
        const MediaKind kind = kindForAll ? *kindForAll : file.kind;
        const std::string& extension = kind == MediaKind::Image ? imageExtension : audioExtension;
        // An empty targetFolder keeps each target in its source's own folder, and the listed
        // folder is then unused.
        const std::string folder = targetFolder.empty()
                                       ? fileSystemPath(file.path).parent_path().u8string()
                                       : (fileSystemPath(targetFolder) / fileSystemPath(file.folder)).u8string();
        conversions.push_back({file.path, batchTarget(folder, file.path, extension), kind});
    }
    return conversions;
}
