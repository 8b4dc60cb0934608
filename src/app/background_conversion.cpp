#include "background_conversion.hpp"

#include "datafiles/target_file.hpp"

#include <exception>

namespace {

std::string fileName(const std::string& path)
{
    return fileSystemPath(path).filename().u8string();
}

}  // namespace

BackgroundConversion::BackgroundConversion(const ConversionMode& mode, const std::string& source,
                                           const std::string& target)
    : title_(mode.title)
    , files_(fileName(source) + " -> " + fileName(target))
    , worker_([this, mode, source, target] {
        // Whatever the conversion throws (an allocation that failed, say) is a failed
        // conversion, not the end of the program.
        try {
            report_ = mode.job(source, target, progress_);
        } catch (const std::exception& error) {
            report_ = thrownReport(mode, error.what());
        } catch (...) {
            report_ = thrownReport(mode, "an unknown error");
        }
        finished_.store(true, std::memory_order_release);
    })
{
}

BackgroundConversion::~BackgroundConversion()
{
    cancel();
    worker_.join();
}
