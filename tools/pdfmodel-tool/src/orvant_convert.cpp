// orvant-convert: the converter without a window (see --help).
#include <string>
#include <vector>

#include "convert_command.h"

int main(int argc, char** argv) {
  return ConvertMain(std::vector<std::string>(argv + 1, argv + argc), "orvant-convert");
}
