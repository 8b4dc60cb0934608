#include "desktop_services.hpp"

std::string chooseFile(sf::Window&)
{
    return {};
}

void showMessage(sf::Window&, const std::string&, const std::string&, MessageKind)
{
}
