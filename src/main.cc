#include <iostream>

int main() {
  std::cerr << "varneth: the console program is not built yet.\n";
  return 1;
}
