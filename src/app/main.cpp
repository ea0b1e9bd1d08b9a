#include <cstdio>

int main() {
    std::puts("snackshack: engine starting");
    return 0;
}
