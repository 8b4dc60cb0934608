#include "app/converter_app.hpp"

void ConverterApp::drawEncryptPanel()
{
}

void ConverterApp::runEncrypt()
{
}
