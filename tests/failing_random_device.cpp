// Preloaded into the program by the tests: a std::random_device that cannot
// open its source, as on a system without one.
#include <cerrno>
#include <random>
#include <string>
#include <system_error>

void std::random_device::_M_init(const std::string&) {
  throw std::system_error(ENOENT, std::generic_category(),
                          "random_device could not open its source");
}
