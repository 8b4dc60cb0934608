#include "app/converter_app.hpp"

void ConverterApp::drawDecryptPanel()
{
}

void ConverterApp::runDecrypt()
{
}
