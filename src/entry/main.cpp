#include <cstdio>

int main() {
    std::fputs("usage: quorvia --describe FILE | --decode DESCRIPTOR REPORTS | --fuzz [N [SEED]] [FILES.hex] | --check-device SPEC\n", stderr);
    return 2;
}
