/* The ```lua blocks of a guide, in order, each as the script a show would
   hold: read once by the tests that run the guide's examples. */
#ifndef QM_TESTS_E2E_GUIDE_CODE_H
#define QM_TESTS_E2E_GUIDE_CODE_H

#include <fstream>
#include <string>
#include <vector>

namespace e2e {

inline std::vector<std::string> guideLuaBlocks(const char *path) {
  std::ifstream file(path);
  std::vector<std::string> blocks;
  std::string line, code;
  bool inside = false;
  while (std::getline(file, line)) {
    if (!inside && line == "```lua") {
      inside = true;
      code.clear();
    } else if (inside && line == "```") {
      inside = false;
      blocks.push_back(code);
    } else if (inside) {
      code += line + "\n";
    }
  }
  return blocks;
}

} // namespace e2e

#endif
