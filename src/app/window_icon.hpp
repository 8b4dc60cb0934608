#pragma once
// The window's own icon for the task bar and the window switcher: the package's 64 px icon,
// carried inside the program so that it shows also where the package's icons are not installed.

#include <SFML/Window/Window.hpp>

void setWindowIcon(sf::Window& window);
