// The GTK / WebKitGTK window host.
#pragma once

#include <memory>
#include <string>

#include "app/window_host.h"

namespace dw::gtk {

// Initialises GTK and answers the host; null with error set when no display.
std::unique_ptr<WindowHost> make_host(int argc, char** argv, std::string& error);

}  // namespace dw::gtk
