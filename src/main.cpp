// brennik: converts a 3D Studio scene into Quake map source.
#include "kaldor/kaldor.h"

int main(int argc, char** argv) {
    return kaldor::run(argc, argv);
}
