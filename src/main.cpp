/*
 * Hands dw::run a factory that makes the GTK host when called.
 */
#include "app/run.h"
#include "platform/gtk/gtk_host.h"

int main(int argc, char** argv) {
  return dw::run([argc, argv](std::string& error) { return dw::gtk::make_host(argc, argv, error); });
}
