#include <string>
#include <vector>

#include "app/run_main.h"

int main(int argc, char** argv) {
    return ravelmoor::run_main(std::vector<std::string>(argv, argv + argc));
}
