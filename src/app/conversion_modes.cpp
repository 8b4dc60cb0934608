/*
 * Builds the table of the four conversion modes and turns an exception thrown by a mode's job into
 * the report the user is shown.
 */
#include "conversion_modes.hpp"

#include "datafiles/outcome_text.hpp"
#include "panels/panel_window.hpp"

ConversionModes windowConversionModes()
{
    // The order follows [panel][mode]; the audio modes have no failure outcome.
    return {{
        {{{kEncryptPanelText.modes[0], convertImageToData, ImageOutcome::TargetNotWritable},
          {kEncryptPanelText.modes[1], convertAudioToData, std::nullopt}}},
        {{{kDecryptPanelText.modes[0], convertDataToImage, ImageOutcome::ImageNotSaved},
          {kDecryptPanelText.modes[1], convertDataToAudio, std::nullopt}}},
    }};
}

WindowReport thrownReport(const ConversionMode& mode, const std::string& what)
{
    // The report starts with no box and a failure line; only modes with a failure outcome add its
    // box.
    WindowReport report{std::nullopt, failedLine(mode.title, "the conversion failed (" + what + ")")};
    if (mode.failure)
        report.box = imageOutcomeBox(*mode.failure);
    return report;
}
