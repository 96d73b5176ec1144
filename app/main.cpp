#include "app/intro.h"

// Each of the three programs is this file compiled with its own ZAVOV_QUALITY.
int main() {
    return intro_main(ZAVOV_QUALITY);
}
